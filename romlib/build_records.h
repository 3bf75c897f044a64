// Build-record handlers and the parse helpers they share. Each handler gets the record as a span
// from the record's first byte to the end of recordArea, so every payload read is bounded.
#pragma once

#include <cstdint>
#include <span>

#include "romlib/rom_image.h"

using RomRecordSpan = std::span<const std::uint8_t>;
using RomRecordHandler = RomStatus (*)(RomRecordSpan record);

// True when the record fits: its entry size is entrySize, its entry count at most maxCount, and
// its frame and entries lie inside the span.
bool RomRecordLayoutFits(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount);
// The inverse, under the name the handlers' layout check has: true when the record does NOT fit.
bool RomCheckRecordLayout(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount);

RomStatus RomOnLayoutRecord(RomRecordSpan record);         // 0x10
RomStatus RomOnTopItemsRecord(RomRecordSpan record);       // 0x20
RomStatus RomOnNcbAreaRecord(RomRecordSpan record);        // 0x21
RomStatus RomOnStampRecord(RomRecordSpan record);          // 0x2F
RomStatus RomOnBootBlockRecord(RomRecordSpan record);      // 0x30
RomStatus RomOnListedModulesRecord(RomRecordSpan record);  // 0x40
RomStatus RomOnBlockAlignRecord(RomRecordSpan record);     // 0x41
RomStatus RomOnBlockListRecord(RomRecordSpan record);      // 0x50
RomStatus RomOnVersionRecord(RomRecordSpan record);        // 0x60

// Adds the modules of boot-block record `blockIndex` to the module table.
RomStatus RomLoadBlockModules(std::uint8_t blockIndex);

// The handler table of the parse, in lookup order.
struct RomRecordHandlerEntry {
    std::uint8_t tag;
    RomRecordHandler handler;
};
std::span<const RomRecordHandlerEntry> RomRecordHandlers();

// Zero-fills `record` and copies the 20-byte header whose link field lies at file offset
// linkOffset of the current image's romData; kOutsideRom when the header is not wholly inside.
RomStatus RomHeaderAtLink(ModuleRecord* record, std::uint32_t linkOffset);

// Appends `record` as it is (the table takes over its data; no counter changes).
// kModuleTableFull when the table holds kRomMaxModules entries; the record keeps its data then.
RomStatus RomAppendRecord(const ModuleRecord& record);

// Whole-number hundredths of a version text such as "3.50" (350); 0 when it is not a number.
std::uint32_t RomVersionHundredths(const char (&text)[4]);
