// Command-line parsing of quilmark-cli: positional words plus long options, with "-o" as the
// short form of "--output". Options take their value as the next word or after "=".
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace cli {

struct OptionSpec {
    std::string_view name;        // "--output"
    std::string_view shortName;   // "-o" or empty
    bool takesValue = false;
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    std::map<std::string, std::string, std::less<>> values;  // options with a value
    std::vector<std::string> flags;                          // options without one
    bool help = false;                                       // -h or --help seen

    bool Has(std::string_view name) const;
    const std::string* Value(std::string_view name) const;
};

// Parses `args` (the words after the command) against `options`. Returns an error text for an
// unknown option, a missing or empty value, a value given to a flag or an option given twice.
std::optional<std::string> ParseArgs(std::span<const std::string> args,
                                     std::span<const OptionSpec> options, ParsedArgs* out);

// "YYYY-MM-DD HH:MM:SS" with a real calendar date; nothing when the text is not one.
std::optional<platform::LocalDateTime> ParseStampTime(std::string_view text);

// A module index: decimal digits only, below 65536.
std::optional<unsigned> ParseIndex(std::string_view text);

}  // namespace cli
