// The values of quilmark-cli's options that need more than a type: a build stamp and a module
// index.
#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace cli {

// "YYYY-MM-DD HH:MM:SS" with a real calendar date; nothing when the text is not one.
std::optional<platform::LocalDateTime> ParseStampTime(std::string_view text);

// A module index: decimal digits only, below 65536.
std::optional<unsigned> ParseIndex(std::string_view text);

}  // namespace cli
