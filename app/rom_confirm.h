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

// A module as it was: its table record (without the buffer, which stays the table's) and a copy
// of its body as stored (the LZH stream of a compressed module).
struct ModuleSnapshot {
    ModuleRecord record{};
    std::vector<std::uint8_t> body;
};

// Every module of `image` except the one at table index `skip` (the logo being replaced) and
// the non-final parts (their final part holds the joined body).
std::vector<ModuleSnapshot> SnapshotModules(const RomImage& image, std::uint16_t skip);

// The differences CompareRebuiltModules tells, with their figures to fill in (types, a table
// index).
inline constexpr char kMsgModuleNotBefore[] =
    "module %02Xh at table index %u is not one of the modules before";
inline constexpr char kMsgModuleChanged[] = "module %02Xh is missing or its body changed";
inline constexpr char kMsgNewLogoDiffers[] = "the new logo module %02Xh is missing or differs";
inline constexpr const char* kRomConfirmMessages[] = {kMsgModuleNotBefore, kMsgModuleChanged,
                                                      kMsgNewLogoDiffers};

// Nothing when `after` holds exactly the modules of `before` and one more module of
// `logoType` whose body (expanded when compressed) is `logo`; else a few words on the first
// difference found.
std::string CompareRebuiltModules(const std::vector<ModuleSnapshot>& before, const RomImage& after,
                                  std::uint8_t logoType, std::span<const std::uint8_t> logo);
