// One text for every RomStatus, for the front ends: the controller and the command line take
// status texts from here and nowhere else.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "romlib/rom_image.h"

struct RomStatusEntry {
    RomStatus status;
    const char* text;
};

// Every code the library, the rebuild and the logo layer return, each with its text; the codes
// 0x1007tt of the build records with a known tag tt are listed one by one.
std::span<const RomStatusEntry> RomStatusTable();

// The text of `status`; "unknown status" for a code the table does not hold.
std::string RomStatusText(RomStatus status);
