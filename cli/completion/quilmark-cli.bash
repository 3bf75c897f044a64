# bash completion for quilmark-cli. The commands and each command's options are read from the
# program's own help, so they always match the installed program; the values of --kind, --fit,
# --as, --background and --size are the words the program takes.
_quilmark_cli() {
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD - 1]}"
    local -a words=("${COMP_WORDS[@]}")
    local cword=$COMP_CWORD

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) command="${words[i]}"; break ;;
        esac
    done

    if [[ -z "$command" ]]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version --quiet --verbose -q -v" -- "$cur"))
        else
            local commands
            commands=$("${words[0]}" --help 2>/dev/null |
                sed -n '/^Commands:/,/^$/s/^  \([a-z][-a-z]*\).*/\1/p')
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case "$prev" in
        --kind) COMPREPLY=($(compgen -W "oem small full-screen" -- "$cur")); return ;;
        --fit) COMPREPLY=($(compgen -W "letterbox crop stretch" -- "$cur")); return ;;
        --as) COMPREPLY=($(compgen -W "grfx bmp256 jpeg" -- "$cur")); return ;;
        --background) COMPREPLY=($(compgen -W "black white grey red green blue" -- "$cur")); return ;;
        --size) COMPREPLY=($(compgen -W "640x480 800x600 1024x768" -- "$cur")); return ;;
        --content) COMPREPLY=($(compgen -W "auto photo artwork" -- "$cur")); return ;;
        --output-dir) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
        --index|--stamp-time|--threads) return ;;
    esac
    if [[ "$command" == help ]]; then
        local commands
        commands=$("${words[0]}" --help 2>/dev/null |
            sed -n '/^Commands:/,/^$/s/^  \([a-z][-a-z]*\).*/\1/p')
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    if [[ "$command" == lzh && "$cur" != -* && $((cword - i)) -eq 1 ]]; then
        COMPREPLY=($(compgen -W "compress decompress" -- "$cur"))
        return
    fi
    if [[ "$cur" == -* ]]; then
        local options
        # Each option once: the command's help names some of them twice (usage and list).
        options=$({ "${words[0]}" help "$command" 2>/dev/null | grep -oE -- '--[a-z][-a-z]*'
                    printf '%s\n' --help --quiet --verbose -q -v; } | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # Files (and folders to go into), as bash completes them.
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _quilmark_cli quilmark-cli
