// CChangeLogoApp, the application: names itself, takes the ROM path from the command line,
// runs the main dialog modally and ends when it closes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/dialog.h"

class CChangeLogoApp {
public:
    // `programPath` is the program file (argv[0]): its base name becomes the application's name,
    // the title of every message box. `arguments` are the words after it, as the shell split
    // them. The language is the translator's (platform::Tr), set up by the program. Returns
    // false: the program then ends.
    bool InitInstance(std::string_view programPath, std::span<const std::string> arguments,
                      platform::DialogHost& host);

    // The ROM path of a command line: exactly one argument that is not blank and fits the
    // 256-byte working buffer with its terminator (at most 255 bytes); empty otherwise.
    static std::string CommandLineRom(std::span<const std::string> arguments);
};
