// Build-record handlers and the parse helpers they share. Each handler gets the record as a span
// from the record's first byte to the end of recordArea, so every payload read is bounded.
#pragma once

#include <cstdint>
#include <span>

#include "romlib/rom_image.h"

using RomRecordSpan = std::span<const std::uint8_t>;
using RomRecordHandler = RomStatus (*)(RomImage& image, RomRecordSpan record);

// True when the record fits: its entry size is entrySize, its entry count at most maxCount, and
// its frame and entries lie inside the span.
bool RomRecordLayoutFits(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount);
// The inverse, under the name the handlers' layout check has: true when the record does NOT fit.
bool RomCheckRecordLayout(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount);

RomStatus RomOnLayoutRecord(RomImage& image, RomRecordSpan record);         // 0x10
RomStatus RomOnTopItemsRecord(RomImage& image, RomRecordSpan record);       // 0x20
RomStatus RomOnNcbAreaRecord(RomImage& image, RomRecordSpan record);        // 0x21
RomStatus RomOnStampRecord(RomImage& image, RomRecordSpan record);          // 0x2F
RomStatus RomOnBootBlockRecord(RomImage& image, RomRecordSpan record);      // 0x30
RomStatus RomOnListedModulesRecord(RomImage& image, RomRecordSpan record);  // 0x40
RomStatus RomOnBlockAlignRecord(RomImage& image, RomRecordSpan record);     // 0x41
RomStatus RomOnBlockListRecord(RomImage& image, RomRecordSpan record);      // 0x50
RomStatus RomOnVersionRecord(RomImage& image, RomRecordSpan record);        // 0x60

// Adds the modules of boot-block record `blockIndex` to the module table.
RomStatus RomLoadBlockModules(RomImage& image, std::uint8_t blockIndex);

// The handler table of the parse, in lookup order.
struct RomRecordHandlerEntry {
    std::uint8_t tag;
    RomRecordHandler handler;
};
std::span<const RomRecordHandlerEntry> RomRecordHandlers();

// Zero-fills `record` and copies the 20-byte header whose link field lies at file offset
// linkOffset of the image's romData; kOutsideRom when the header is not wholly inside.
RomStatus RomHeaderAtLink(const RomImage& image, ModuleRecord* record, std::uint32_t linkOffset);

// Appends `record` as it is (no counter changes). kModuleTableFull when the table holds
// kRomMaxModules entries.
RomStatus RomAppendRecord(RomImage& image, ModuleRecord record);

// Whole-number hundredths of a version text such as "3.50" (350); 0 when it is not a number.
std::uint32_t RomVersionHundredths(const char (&text)[4]);
