// The options that several commands share, declared once so that each command file adds them
// with one line and the help texts stay alike. Parsing itself is CLI11's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

// The usage line of a command's help ("ROM... [--json]"), shown after "Usage: quilmark-cli CMD".
void SetSynopsis(const CLI::App* app, std::string synopsis);
const std::string* Synopsis(const CLI::App* app);

// A value that may not be an empty word.
CLI::Validator NonEmpty();
// A value that is one of `words`; another is answered with the nearest of them ("takes
// letterbox, crop or stretch, not 'crap' (did you mean 'crop'?)").
CLI::Validator OneOf(std::vector<std::string> words);

// Edits (insert, delete, replace one character) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);
// The word of `choices` closest to `word`, when one is close enough to be a slip.
std::optional<std::string> Nearest(std::string_view word, std::span<const std::string> choices);

// -o, --output FILE; "-" is standard output where the command says so.
CLI::Option* AddOutputOption(CLI::App* app, std::string* out, const std::string& what);
// --force: replace an existing output file.
CLI::Option* AddForceOption(CLI::App* app, bool* force);
// --kind oem|small (full-screen is a synonym of oem).
CLI::Option* AddKindOption(CLI::App* app, std::string* kind);

}  // namespace cli
