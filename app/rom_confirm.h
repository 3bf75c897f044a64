// Confirming a rebuilt ROM before it is kept: the modules of the image before the replace are
// taken down, and the parse of the rebuilt bytes must hold each of them again with the same body
// (the descriptor table of a type-0x15 body patched for its new place, as the rebuild does), plus
// the new logo in place of the old one, and nothing else. The build-record module is written anew
// by every rebuild: of it only the presence is compared.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "romlib/rom_image.h"

struct ModuleSnapshot {
    std::uint8_t type = 0;
    std::uint16_t idA = 0;
    std::uint16_t idB = 0;
    std::uint8_t isAlias = 0;
    std::uint16_t aliasTargetIdA = 0;
    std::uint16_t aliasTargetIdB = 0;
    std::uint8_t isCompressed = 0;
    std::uint32_t fixedAddress = 0;
    std::uint8_t alignment = 0;
    std::string blockName;
    std::vector<std::uint8_t> body;  // as stored: the LZH stream of a compressed module
};

// Every module of `image` except the one at table index `skip` (the logo being replaced) and
// the non-final parts (their final part holds the joined body).
std::vector<ModuleSnapshot> SnapshotModules(const RomImage& image, std::uint16_t skip);

// Nothing when `after` holds exactly the modules of `before` and one more module of
// `logoType` whose body (expanded when compressed) is `logo`; else a few words on the first
// difference found. `after` must be the library's current image.
std::string CompareRebuiltModules(const std::vector<ModuleSnapshot>& before, const RomImage& after,
                                  std::uint8_t logoType, std::span<const std::uint8_t> logo);
