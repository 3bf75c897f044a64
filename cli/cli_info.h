// The listing of `quilmark-cli info`: a table a person can scan, or one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rebuild/rebuild_space.h"
#include "romlib/rom_image.h"

namespace cli {

// What a picture's header says about it; a field is empty when the header does not say.
struct PictureFacts {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::uint32_t> colours;  // palette size; none for true colour
};
// Reads the header of a GRFX, BMP, JPEG or PCX picture of LogoFormat `format`.
PictureFacts ReadPictureFacts(std::span<const std::uint8_t> body, std::uint8_t format);

struct LogoState {
    bool present = false;
    std::optional<std::uint8_t> format;  // LogoFormat of the body; none when unrecognised
    PictureFacts picture;
    std::uint32_t storedSize = 0;  // bytes the module's body takes in the ROM
    bool compressed = false;
    // The largest stored body the module can have with the rebuild still succeeding.
    std::optional<std::uint32_t> largestStored;
};

struct LogoSummary {
    LogoState oem;    // module 0x0E
    LogoState small;  // module 0x1A
};

// Everything info reports beside the image's own tables.
struct RomFacts {
    LogoSummary logos;
    // Bytes by which the full-screen logo (the small one when there is none) can grow with the
    // rebuild still succeeding; none without a logo or when the ROM does not rebuild as it is.
    std::optional<std::uint32_t> freeBytes;
    std::optional<RebuildStamp> stamp;
    std::uint32_t sumsChecked = 0;
    std::vector<std::string> sumFailures;
};

std::string InfoText(const RomImage& image, const RomFacts& facts);
// The fields of the info --json record (without "schema" and "file").
nlohmann::ordered_json InfoJson(const RomImage& image, const RomFacts& facts);

// "full-screen logo", "small logo", ... for the module types with a known meaning; null else.
const char* ModuleTypeName(std::uint8_t type);
// "GRFX", "BMP", "JPEG", "PCX" for a LogoFormat; null for none.
const char* LogoFormatName(std::optional<std::uint8_t> format);

// File offset of the 32-byte signature slot, when the image's signature lies inside romData.
std::optional<std::uint32_t> SignatureSlotOffset(const RomImage& image);

}  // namespace cli
