// The listing of `quilmark-cli info`: a table a person can scan, or one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "romlib/rom_image.h"

namespace cli {

// The "schema" number of info --json: raised whenever fields are added (none is ever removed or
// renamed).
inline constexpr int kInfoSchema = 1;

struct LogoState {
    bool present = false;
    std::optional<std::uint8_t> format;  // LogoFormat of the body; none when unrecognised
};

struct LogoSummary {
    LogoState oem;    // module 0x0E
    LogoState small;  // module 0x1A
};

std::string InfoText(const RomImage& image, const LogoSummary& logos);
std::string InfoJson(const RomImage& image, const LogoSummary& logos);

// File offset of the 32-byte signature slot, when the image's signature lies inside romData.
std::optional<std::uint32_t> SignatureSlotOffset(const RomImage& image);

}  // namespace cli
