# Shell functions of the whole-process benchmarks (sourced): `measure LIST` runs the commands of
# the array LIST ("name|command" entries, each run in $work) $runs times in turns, pinned to
# $cpus, and prints "name ms" medians; `table TITLE REFERENCE` turns those lines into rows with
# MB/s over $size bytes and the ratio to REFERENCE's time (tab-separated when $tsv is set).
# Prints "name ms" medians for the list given, in turns, pinned.
measure() {
  local -n list=$1
  local -A times=()
  for ((r = 0; r < runs; r++)); do
    for entry in "${list[@]}"; do
      local name=${entry%%|*} cmd=${entry#*|} t0 t1
      t0=$(date +%s%N)
      (cd "$work" && taskset -c "$cpus" bash -c "$cmd") >/dev/null 2>&1
      t1=$(date +%s%N)
      times[$name]+="$(( (t1 - t0) / 1000 )) "
    done
  done
  for entry in "${list[@]}"; do
    local name=${entry%%|*}
    # shellcheck disable=SC2086
    printf '%s %s\n' "$name" "$(printf '%s\n' ${times[$name]} | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] / 1000}')"
  done
}
table() {  # title, reference name, then "name ms" lines on stdin
  local title=$1 ref=$2
  awk -v title="$title" -v ref="$ref" -v size="$size" -v tsv="$tsv" '
    { name[NR] = $0; sub(/ [^ ]*$/, "", name[NR]); ms[NR] = $NF; if (name[NR] == ref) r = $NF }
    END {
      if (!tsv) printf "%s (whole process, median of '"$runs"')\n", title
      for (i = 1; i <= NR; i++)
        if (tsv) printf "%s\t%s\t%.1f\t%.1f\t%.2f\t%s\n", title, name[i], ms[i], size / 1000 / ms[i], ms[i] / r, ref
        else printf "  %-10s %8.1f ms %7.1f MB/s  %5.2fx %s\n", name[i], ms[i], size / 1000 / ms[i], ms[i] / r, ref
    }'
}
