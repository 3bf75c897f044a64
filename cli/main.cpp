#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    int result = cli::RunCli(args);
    // A listing that did not reach its reader (a full disk, a closed pipe) is a failure, not a
    // success with part of the text.
    const bool flushed = std::fflush(stdout) == 0;
    const int code = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: %s\n", cli::kProgram,
                     flushed ? "write error" : std::strerror(code));
        if (result == cli::kExitOk) result = cli::kExitFailed;
    }
    return result;
}
