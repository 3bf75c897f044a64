// The options that several commands share, declared once so that each command file adds them
// with one line and the help texts stay alike. Parsing itself is CLI11's.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace cli {

// The usage line of a command's help ("ROM... [--json]"), shown after "Usage: quilmark-cli CMD".
void SetSynopsis(const CLI::App* app, std::string synopsis);
const std::string* Synopsis(const CLI::App* app);

// A value that may not be an empty word.
CLI::Validator NonEmpty();

// -o, --output FILE; "-" is standard output where the command says so.
CLI::Option* AddOutputOption(CLI::App* app, std::string* out, const std::string& what);
// --force: replace an existing output file.
CLI::Option* AddForceOption(CLI::App* app, bool* force);
// --kind oem|small (full-screen is a synonym of oem).
CLI::Option* AddKindOption(CLI::App* app, std::string* kind);

}  // namespace cli
