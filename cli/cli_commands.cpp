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

// Edits (insert, delete, replace one character) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command name closest to `word`, when one is close enough to be a slip.
std::optional<std::string> NearestCommand(const CLI::App& app, std::string_view word) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const CLI::App* sub : app.get_subcommands({})) {
        const std::string& name = sub->get_name();
        std::size_t distance = EditDistance(word, name);
        if (word.size() >= 2 && name.starts_with(word)) distance = 1;  // an abbreviation
        if (!best || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    if (best && bestDistance <= std::max<std::size_t>(2, word.size() / 3)) return best;
    return std::nullopt;
}

const CLI::App* FindCommand(const CLI::App& app, std::string_view name) {
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

int UnknownCommand(const CLI::App& app, const std::string& word) {
    std::string text = "unknown command '" + word + "'";
    if (const auto nearest = NearestCommand(app, word)) text += "; did you mean '" + *nearest + "'?";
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
