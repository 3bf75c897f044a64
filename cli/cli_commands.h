// quilmark-cli: the commands behind the program's words.
#pragma once

#include <span>
#include <string>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed; its messages are on stderr
inline constexpr int kExitUsage = 2;   // the command line is wrong

inline constexpr char kProgram[] = "quilmark-cli";

// Runs the command named by args[0] with the words after it; returns the exit status.
int RunCli(std::span<const std::string> args);

}  // namespace cli
