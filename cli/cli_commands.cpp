#include "cli/cli_commands.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "common/version.h"

namespace cli {
namespace {

// Every command, in the order of the program's help.
constexpr AddCommand kCommands[] = {
    AddInfoCommand,    AddExtractCommand,  AddSaveLogoCommand, AddReplaceCommand,
    AddConvertCommand, AddVerifyCommand,   AddLzhCommand,
};

constexpr char kDescription[] =
    "Replaces the boot logo inside ZOQBIOS 8 ROM images, and looks inside them.";

constexpr char kFooter[] =
    "Commands that write take -o FILE and --force to replace an existing file; outputs are\n"
    "written through a temporary file, so a failure never leaves a partial file.\n"
    "Run 'quilmark-cli help COMMAND' or 'quilmark-cli COMMAND --help' for one command.\n"
    "\n"
    "Exit status: 0 success, 1 the operation failed, 2 usage error.";

// Help with the usage line first, as Linux tools print it.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (const std::string* synopsis = Synopsis(app))
            return "Usage: " + name + " " + *synopsis + "\n";
        return CLI::Formatter::make_usage(app, name);
    }

    // Arguments are listed by name alone; their help line says what they are.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_positional())
            return option->get_expected_max() > 1 ? std::string(" ...") : std::string();
        return CLI::Formatter::make_option_opts(option);
    }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::ostringstream out;
        out << make_usage(app, name) << "\n" << make_description(app) << make_positionals(app)
            << make_groups(app, mode) << make_subcommands(app, mode);
        const std::string footer = make_footer(app);
        if (!footer.empty()) out << "\n" << footer;
        return out.str();
    }
};

// The command name closest to `word`, when one is close enough to be a slip.
std::optional<std::string> NearestCommand(const CLI::App& app, std::string_view word) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    return Nearest(word, names);
}

// The options `app` and the program take, by every name: "--kind", "-o", ...
std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* a = &app; a != nullptr; a = a->get_parent()) {
        for (const CLI::Option* option : a->get_options({})) {
            if (option->get_positional()) continue;
            for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
            for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        }
    }
    return names;
}

// "unknown option '--kin' (did you mean --kind?)" for the first word of `args` that looks like
// an option of `command` but is none; nothing when every one is known.
std::optional<std::string> UnknownOption(const CLI::App& command, std::span<const std::string> args) {
    const std::vector<std::string> names = OptionNames(command);
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg.size() < 2 || arg[0] != '-' || arg == "-") continue;
        // -oFILE and --output=FILE: the option's name alone.
        const std::string name =
            arg[1] == '-' ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        std::string text = "unknown option '" + name + "'";
        // A one-letter option is a letter away from every other: no guess for it.
        if (const auto nearest = name.size() > 2 ? Nearest(name, names) : std::nullopt)
            text += " (did you mean " + *nearest + "?)";
        return text;
    }
    return std::nullopt;
}

const CLI::App* FindCommand(const CLI::App& app, std::string_view name) {
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

int UnknownCommand(const CLI::App& app, const std::string& word) {
    std::string text = "unknown command '" + word + "'";
    if (const auto nearest = NearestCommand(app, word)) text += " (did you mean '" + *nearest + "'?)";
    return Usage(text, "");
}

// The command word: the first argument that is not an option. The program's own options take
// no value, so no option can hide it.
std::optional<std::string> CommandWord(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == "--") return std::nullopt;
        if (arg.size() < 2 || arg[0] != '-') return arg;
    }
    return std::nullopt;
}

}  // namespace

int RunCli(std::span<const std::string> args) {
    CLI::App app(kDescription, kProgram);
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->label("Positionals", "Arguments");
    app.get_formatter()->column_width(26);
    app.footer(kFooter);
    // Options of the program may stand anywhere, also after the command's words.
    app.fallthrough();
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    SetSynopsis(&app, "[-q|-v] COMMAND [ARGUMENTS]");
    app.set_version_flag("--version", std::string(kProgram) + " " + quilmark::kVersion,
                         "print the version and exit");
    bool quiet = false, verbose = false;
    app.add_flag("-q,--quiet", quiet, "print nothing but errors");
    app.add_flag("-v,--verbose", verbose, "say what each step did");

    std::vector<Command> commands;
    for (const AddCommand add : kCommands) {
        commands.push_back(add(app));
        commands.back().app->group("Commands");
    }
    std::string helpWord;
    CLI::App* help = app.add_subcommand("help", "the help of the program, or of one command");
    help->add_option("COMMAND", helpWord, "the command to explain");
    help->group("Commands");
    SetSynopsis(help, "[COMMAND]");

    const auto word = CommandWord(args);
    if (word && FindCommand(app, *word) == nullptr) return UnknownCommand(app, *word);
    if (word == "help") {
        // help COMMAND prints what COMMAND --help prints. The words after help are command
        // names, never commands to run, so they are read here and not by the parser.
        std::vector<std::string> words;
        bool seenHelp = false;
        for (const std::string& arg : args) {
            if (!seenHelp && arg == "help") {
                seenHelp = true;
            } else if (arg != "-q" && arg != "--quiet" && arg != "-v" && arg != "--verbose" &&
                       arg != "-h" && arg != "--help") {
                words.push_back(arg);
            }
        }
        if (words.empty()) {
            std::fputs(app.help().c_str(), stdout);
            return kExitOk;
        }
        if (words.size() > 1 || words[0].starts_with("-"))
            return Usage("help takes one command name", "help");
        const CLI::App* sub = FindCommand(app, words[0]);
        if (sub == nullptr) return UnknownCommand(app, words[0]);
        std::fputs(sub->help(kProgram).c_str(), stdout);
        return kExitOk;
    }

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitOk;
    } catch (const CLI::ExtrasError& e) {
        // A mistyped option: named with the nearest one the command takes.
        const CLI::App* command = word ? FindCommand(app, *word) : nullptr;
        if (const auto unknown = UnknownOption(command != nullptr ? *command : app, args))
            return Usage(*unknown, word ? *word : std::string());
        return Usage(e.what(), word ? *word : std::string());
    } catch (const CLI::ParseError& e) {
        return Usage(e.what(), word ? *word : std::string());
    }
    if (quiet && verbose) return Usage("-q and -v cannot be given together", "");
    SetVerbosity(quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal);

    for (const Command& command : commands)
        if (command.app->parsed()) return command.run();
    // No command: the program's help, as a usage error.
    std::fputs(app.help().c_str(), stderr);
    return kExitUsage;
}

}  // namespace cli
