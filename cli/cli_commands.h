// quilmark-cli's commands. Each command lives in its own file (cmd_*.cpp) with one function that
// adds it to the program's parser: it declares the command's words and options and returns
// what to run when the command is chosen. A new command is one new file and one line in the
// table of cli_commands.cpp.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace CLI {
class App;
}

namespace cli {

// A command added to the parser: `run` is called after a successful parse when `app` was the
// command chosen, and returns the exit status.
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

// Adds the command to `parent` (the program).
using AddCommand = Command (*)(CLI::App& parent);

Command AddInfoCommand(CLI::App& parent);
Command AddExtractCommand(CLI::App& parent);
Command AddSaveLogoCommand(CLI::App& parent);
Command AddReplaceCommand(CLI::App& parent);
Command AddConvertCommand(CLI::App& parent);
Command AddVerifyCommand(CLI::App& parent);
Command AddLzhCommand(CLI::App& parent);

// Runs the program on its arguments (without the program name); returns the exit status.
int RunCli(std::span<const std::string> args);

}  // namespace cli
