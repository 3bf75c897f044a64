// Handlers of the build records: each copies what its record says into the image it is given and
// adds the modules of boot blocks and module lists to the module table.
#include "romlib/build_records.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/bytes.h"
#include "romlib/romlib.h"

namespace {

using rom_status::RecordLayout;

// Neither accessor tests the span's length: the record must hold at least kRecordPayload bytes.
std::uint8_t EntrySize(RomRecordSpan r) { return r[rom_layout::kRecordEntrySize]; }
std::uint8_t EntryCount(RomRecordSpan r) { return r[rom_layout::kRecordEntryCount]; }

// Entry fields, counted from the payload start; nothing when the field runs past the span.
std::optional<std::uint32_t> EntryU32(RomRecordSpan r, std::size_t offset) {
    return qm::ReadLe32(r, rom_layout::kRecordPayload + offset);
}
std::optional<std::uint8_t> EntryU8(RomRecordSpan r, std::size_t offset) {
    return qm::ReadU8(r, rom_layout::kRecordPayload + offset);
}

bool Fits(RomRecordSpan record, const rom_layout::RecordShape& shape) {
    return RomRecordLayoutFits(record, shape.entrySize, shape.maxCount);
}
RomStatus Fails(const rom_layout::RecordShape& shape) { return RecordLayout(shape.tag); }

qm::ByteSpan RomBytes(const RomImage* image) { return {image->romData.data(), image->romSize}; }

// Adds one to an aligned-module counter; false when it leaves the range 1 to 128.
bool RaiseAlignedCount(std::uint8_t& count) {
    // The count is raised even when the answer is false: 128 becomes 129 and fails, and 255 wraps
    // to 0, which the first test catches.
    ++count;
    return count != 0 && count <= 128;
}

// A block whose modules cannot all be loaded keeps those added and the parse goes on, except
// when its chain leaves the ROM or memory runs out: those bytes are not a block at all.
bool BlockLoadStops(RomStatus status) {
    return status == rom_status::kOutsideRom || status == rom_status::kNoMemory;
}

}  // namespace

bool RomRecordLayoutFits(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount) {
    if (record.size() < rom_layout::kRecordPayload) return false;
    // The entry size must match exactly; the count may be anything up to maxCount, zero included.
    // Three entries of 10 bytes need 30 bytes from kRecordPayload on.
    if (EntrySize(record) != entrySize || EntryCount(record) > maxCount) return false;
    const std::uint64_t entries = std::uint64_t{entrySize} * EntryCount(record);
    return qm::InBounds(record.size(), rom_layout::kRecordPayload, entries);
}

// Answers the opposite of RomRecordLayoutFits: true means the layout does not fit.
bool RomCheckRecordLayout(RomRecordSpan record, std::uint8_t entrySize, std::uint8_t maxCount) {
    return !RomRecordLayoutFits(record, entrySize, maxCount);
}

// Works on exactly four characters with no terminator, so each step tests i first. "3.51" gives
// 300, then 50, then 1: 351. "3.5" followed by a non-digit gives 350, and text that starts with
// neither a digit nor a point gives 0.
std::uint32_t RomVersionHundredths(const char (&text)[4]) {
    // Read as a decimal number: digits, then an optional point and up to two decimals.
    std::uint32_t whole = 0;
    std::size_t i = 0;
    while (i < 4 && text[i] >= '0' && text[i] <= '9') whole = whole * 10 + (text[i++] - '0');
    std::uint32_t hundredths = whole * 100;
    if (i < 4 && text[i] == '.') {
        ++i;
        if (i < 4 && text[i] >= '0' && text[i] <= '9') hundredths += 10u * (text[i++] - '0');
        if (i < 4 && text[i] >= '0' && text[i] <= '9') hundredths += text[i] - '0';
    }
    return hundredths;
}

RomStatus RomOnLayoutRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kLayoutRecord)) return Fails(rom_layout::kLayoutRecord);
    const auto mode = EntryU8(record, 0);
    const auto linkFlags = EntryU8(record, 1);
    if (!mode || !linkFlags) return Fails(rom_layout::kLayoutRecord);
    image.layoutMode = *mode;
    if (*linkFlags & rom_layout::kLinkFlagFlat) image.flatLinks = 1;
    // A segmented first link read as one u32 has its segment in the upper half and lies far
    // above any ROM below 1 MiB; a small value there is a flat file offset.
    const std::uint32_t firstLink = qm::LoadLe32(image.signatureSlot + rom_layout::kSlotFirstLink);
    if (image.layoutMode != 0 && image.romSize < 0x100000 && firstLink < image.romSize) {
        image.flatBelow1M = 1;
        image.flatLinks = 1;
    }
    return rom_status::kOk;
}

RomStatus RomOnTopItemsRecord(RomImage& image, RomRecordSpan record) {
    const std::uint32_t version = RomVersionHundredths(image.versionText);
    const bool extended = version > 334 && version < 400;
    // The extended form may carry any entry size; its frame still has to be whole.
    if (record.size() < rom_layout::kRecordPayload) return Fails(rom_layout::kTopItemsRecord);
    if (!Fits(record, rom_layout::kTopItemsRecord) && !extended) return Fails(rom_layout::kTopItemsRecord);
    const auto saved = EntryU32(record, 0);
    const auto checksum = EntryU32(record, 4);
    if (!saved || !checksum) return Fails(rom_layout::kTopItemsRecord);
    image.savedItemOffset = *saved;
    image.bootChecksumOffset = *checksum;
    // The NCB pair and its flags are bytes 8 to 16 of an extended entry; an extended entry too
    // short to hold them carries none (the bytes behind it belong to the next record).
    if (extended && EntrySize(record) >= rom_layout::kExtendedTopItemsSize) {
        const auto flags = EntryU8(record, 16);
        if (!flags) return Fails(rom_layout::kTopItemsRecord);
        if (*flags & rom_layout::kNcbPairValid) {
            const auto offset = EntryU32(record, 8);
            const auto size = EntryU32(record, 12);
            image.ncbAreaOffset = *offset;
            image.ncbAreaSize = *size;
            if (*offset != 0 || *size != 0) image.ncbAreaState = 1;
        }
    }
    return rom_status::kOk;
}

RomStatus RomOnNcbAreaRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kNcbAreaRecord)) return Fails(rom_layout::kNcbAreaRecord);
    const auto offset = EntryU32(record, 0);
    const auto size = EntryU32(record, 4);
    if (!offset || !size) return Fails(rom_layout::kNcbAreaRecord);
    image.ncbAreaOffset = *offset;
    image.ncbAreaSize = *size;
    if (*offset != 0 || *size != 0) image.ncbAreaState = 1;
    return rom_status::kOk;
}

RomStatus RomOnStampRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kStampRecord)) return Fails(rom_layout::kStampRecord);
    const auto date = EntryU32(record, 0);
    const auto time = EntryU32(record, 4);
    if (!date || !time) return Fails(rom_layout::kStampRecord);
    image.bcdDateOffset = *date;
    image.bcdTimeOffset = *time;
    return rom_status::kOk;
}

RomStatus RomOnBootBlockRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kBootBlockRecord)) return Fails(rom_layout::kBootBlockRecord);
    const auto region = EntryU32(record, 0);
    const auto pad = EntryU32(record, 4);
    if (!region || !pad) return Fails(rom_layout::kBootBlockRecord);
    image.bootBlockSize = *region;
    image.padBelowBoot = *pad;
    // The boot region lies at the very top of the ROM: it cannot be larger than the ROM.
    if (image.bootBlockSize > image.romSize) return rom_status::kOutsideRom;

    const std::uint32_t base = image.romSize - image.bootBlockSize;
    const qm::ByteSpan rom = RomBytes(&image);
    if (qm::InBounds(rom.size(), base, rom_layout::kBlockHeaderSize) &&
        std::memcmp(rom.data() + base, rom_layout::kEbbName, 8) == 0) {
        const std::uint32_t ebbSize = qm::LoadLe32(rom.data() + base + rom_layout::kBlockSizeField);
        if (ebbSize > image.bootBlockSize) return rom_status::kOutsideRom;
        // A block that does not even hold its header cannot be written back.
        if (ebbSize < rom_layout::kBlockHeaderSize) return rom_status::kEbbTooSmall;
        image.ebbSize = ebbSize;
        image.bootBlockSize -= ebbSize;
        if (image.bootBlockCount() >= kRomMaxBootBlocks) return rom_status::kBlockListFull;
        BootBlockRecord& block = image.bootBlocks.emplace_back();
        std::memcpy(block.name, rom_layout::kEbbBlockName, sizeof rom_layout::kEbbBlockName);
        block.kind = rom_layout::kBlockKindEbb;
        block.offset = base;
        block.size = ebbSize;
        block.fillValue = 0xFF;
        std::memcpy(block.blockHeader, rom.data() + base, rom_layout::kBlockHeaderSize);
        const auto index = static_cast<std::uint8_t>(image.bootBlockCount() - 1);
        const RomStatus loaded = RomLoadBlockModules(image, index);
        if (BlockLoadStops(loaded)) return loaded;
    }
    image.bootRegionSize = image.ebbSize + image.bootBlockSize;
    return rom_status::kOk;
}

RomStatus RomOnListedModulesRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kListedModulesRecord)) return Fails(rom_layout::kListedModulesRecord);
    const std::uint8_t count = EntryCount(record);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t{i} * 6;
        const std::uint8_t listIndex = *EntryU8(record, at);
        const std::uint8_t alignment = *EntryU8(record, at + 1);
        const std::uint32_t address = *EntryU32(record, at + 2);

        std::uint64_t linkOffset = 0;
        std::uint32_t fixedAddress = 0;
        if (address == rom_layout::kListedNoAddress && alignment != 0) {
            if (!RaiseAlignedCount(image.alignedModuleCount)) return rom_status::kAlignedCountRange;
            const std::uint8_t* link = RomFindModule(RomBytes(&image), 1, listIndex, 0);
            if (link == nullptr) return rom_status::kListedModuleMissing;
            linkOffset = static_cast<std::uint64_t>(link - image.romData.data());
        } else {
            ++image.fixedModuleCount;
            fixedAddress = address;
            // The address is that of the module's body; its link field lies 12 bytes below.
            std::int64_t body = address;
            if (image.flatBelow1M != 0) {
                fixedAddress = address + image.addressBias;
            } else if (address >= image.romSize) {
                body -= image.addressBias;
            }
            body -= rom_layout::kLinkToBody;
            if (body < 0) return rom_status::kOutsideRom;
            linkOffset = static_cast<std::uint64_t>(body);
            image.extendedLayout = 1;
        }
        if (linkOffset > 0xFFFFFFFFu) return rom_status::kOutsideRom;

        ModuleRecord module{};
        RomStatus status = RomHeaderAtLink(image, &module, static_cast<std::uint32_t>(linkOffset));
        if (status != rom_status::kOk) return status;
        status = RomRecordFromHeader(image, &module, static_cast<std::uint32_t>(linkOffset));
        if (status != rom_status::kOk) return status;
        module.listIndex = listIndex;
        module.alignment = alignment;
        module.fixedAddress = fixedAddress;
        if (fixedAddress != 0) module.placementGroup = 1;
        status = RomAppendRecord(image, std::move(module));
        if (status != rom_status::kOk) return status;
    }
    return rom_status::kOk;
}

RomStatus RomOnBlockAlignRecord(RomImage&, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kBlockAlignRecord)) return Fails(rom_layout::kBlockAlignRecord);
    return rom_status::kOk;
}

RomStatus RomOnBlockListRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kBlockListRecord)) return Fails(rom_layout::kBlockListRecord);
    image.extendedLayout = 1;
    const qm::ByteSpan rom = RomBytes(&image);
    const std::uint8_t count = EntryCount(record);
    unsigned ncbNumber = 0;
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t{i} * 10;
        const std::uint8_t flags = *EntryU8(record, at);
        const std::uint8_t fill = *EntryU8(record, at + 1);
        const std::uint32_t offset = *EntryU32(record, at + 2);
        const std::uint32_t size = *EntryU32(record, at + 6);

        if (flags & rom_layout::kListFlagBlock) {
            if (!qm::InBounds(rom.size(), offset, rom_layout::kBlockHeaderSize))
                return rom_status::kOutsideRom;
            if (image.bootBlockCount() >= kRomMaxBootBlocks) return rom_status::kBlockListFull;
            const bool inBootBlock = offset > image.romSize - image.bootBlockSize;
            BootBlockRecord& block = image.bootBlocks.emplace_back();
            if (inBootBlock) {
                std::memcpy(block.name, rom_layout::kBbfsBlockName, sizeof rom_layout::kBbfsBlockName);
                block.kind = rom_layout::kBlockKindBbfs;
            } else {
                std::snprintf(block.name, sizeof block.name, "NCB%02u", ncbNumber++);
                block.kind = rom_layout::kBlockKindNcb;
            }
            block.offset = offset;
            block.size = size;
            block.fillValue = fill;
            std::memcpy(block.blockHeader, rom.data() + offset, rom_layout::kBlockHeaderSize);
            const auto index = static_cast<std::uint8_t>(image.bootBlockCount() - 1);
            const RomStatus loaded = RomLoadBlockModules(image, index);
            if (BlockLoadStops(loaded)) return loaded;
            if (inBootBlock) {
                // "BBFS" goes to the front of the list. It leaves the end first, so that a list
                // holding all it may hold has room for it at the front.
                const BootBlockRecord copy = image.bootBlocks[index];
                RomStatus status = RomDeleteBootBlock(image, index);
                if (status == rom_status::kOk) status = RomInsertBootBlock(image, 0, copy);
                if (status != rom_status::kOk) return status;
                RomCountBlockModules(image);
            }
        } else {
            if (!qm::InBounds(rom.size(), offset, size)) return rom_status::kOutsideRom;
            if (image.areaCount() >= kRomMaxAreas) return rom_status::kAreaListFull;
            AreaRecord& area = image.areas.emplace_back();
            area.offset = offset;
            area.size = size;
            area.fillValue = fill;
            // Without a copy the rebuild fills the area with its fill value, so the copy may
            // only be dropped when that gives back the very same bytes.
            const std::uint8_t* bytes = rom.data() + offset;
            bool allFill = true;
            for (std::uint32_t b = 0; b < size && allFill; ++b) allFill = bytes[b] == fill;
            if (!allFill) {
                area.data.assign(bytes, bytes + size);
            }
        }
    }
    return rom_status::kOk;
}

RomStatus RomOnVersionRecord(RomImage& image, RomRecordSpan record) {
    if (!Fits(record, rom_layout::kVersionRecord)) return Fails(rom_layout::kVersionRecord);
    if (!qm::InBounds(record.size(), rom_layout::kRecordPayload, 4)) return Fails(rom_layout::kVersionRecord);
    std::memcpy(image.versionText, record.data() + rom_layout::kRecordPayload, 4);
    return rom_status::kOk;
}

RomStatus RomLoadBlockModules(RomImage& image, std::uint8_t blockIndex) {
    if (blockIndex >= image.bootBlockCount()) return rom_status::kBlockIndexRange;
    BootBlockRecord& block = image.bootBlocks[blockIndex];
    const qm::ByteSpan rom = RomBytes(&image);
    if (!qm::InBounds(rom.size(), std::uint64_t{block.offset} + rom_layout::kBlockFirstModule, 4))
        return rom_status::kOutsideRom;

    const RomRecordSpan alignRecord = RomFindBuildRecord(image, rom_layout::kBlockAlignRecord.tag);
    // The block's headers are read wherever the rest of the ROM holds them: its size field is
    // not what keeps these reads in bounds.
    RomChainWalk walk = RomChainWalk::InBlock(rom, block.offset, image.romSize - block.offset);
    unsigned position = 0;
    while (const auto link = walk.Next()) {
        ModuleRecord module{};
        RomStatus status = RomHeaderAtLink(image, &module, *link);
        if (status != rom_status::kOk) return status;
        // The block name goes in first: an alias header empties it again, since an alias is
        // written with the module it names, not as a module of the block.
        std::snprintf(module.blockName, sizeof module.blockName, "%s", block.name);
        status = RomRecordFromHeader(image, &module, *link);
        if (status != rom_status::kOk) return status;

        if (alignRecord.size() >= rom_layout::kRecordPayload) {
            const std::uint8_t entries = EntryCount(alignRecord);
            for (std::uint8_t e = 0; e < entries; ++e) {
                const std::size_t at = std::size_t{e} * 3;
                const auto index = EntryU8(alignRecord, at);
                const auto pos = EntryU8(alignRecord, at + 1);
                const auto alignment = EntryU8(alignRecord, at + 2);
                if (!index || !pos || !alignment) break;
                if (*index == blockIndex && *pos == position) {
                    module.listIndex = *pos;
                    module.alignment = *alignment;
                    ++image.alignedBlockModuleCount;
                }
            }
        }

        status = RomAppendRecord(image, std::move(module));
        if (status != rom_status::kOk) return status;
        if (++block.moduleCount > rom_layout::kMaxBlockModules) return rom_status::kBlockTooManyModules;
        ++position;
    }
    switch (walk.End()) {
        case RomChainEnd::kEnd: return rom_status::kOk;
        case RomChainEnd::kLoop: return rom_status::kChainCycle;
        case RomChainEnd::kNoMemory: return rom_status::kNoMemory;
        default: return rom_status::kOutsideRom;
    }
}

// The table is static, so the returned span stays valid after the call.
std::span<const RomRecordHandlerEntry> RomRecordHandlers() {
    static constexpr RomRecordHandlerEntry kHandlers[] = {
        {rom_layout::kLayoutRecord.tag, RomOnLayoutRecord},        {rom_layout::kTopItemsRecord.tag, RomOnTopItemsRecord},
        {rom_layout::kNcbAreaRecord.tag, RomOnNcbAreaRecord},       {rom_layout::kStampRecord.tag, RomOnStampRecord},
        {rom_layout::kBootBlockRecord.tag, RomOnBootBlockRecord},     {rom_layout::kListedModulesRecord.tag, RomOnListedModulesRecord},
        {rom_layout::kBlockAlignRecord.tag, RomOnBlockAlignRecord},    {rom_layout::kBlockListRecord.tag, RomOnBlockListRecord},
        {rom_layout::kVersionRecord.tag, RomOnVersionRecord},
    };
    return kHandlers;
}
