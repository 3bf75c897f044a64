// Opening and parsing a ROM into an image: size and signature, build records, boot
// block copy, the main chain into the module table, joined multi-part modules and spaces.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/bytes.h"
#include "lzh/lzh_format.h"
#include "romlib/build_records.h"
#include "romlib/romlib.h"

namespace {

using qm::InBounds;
using qm::LoadLe16;
using qm::LoadLe32;

// Records are reached through u16 next offsets, so no record starts at or beyond 64 KiB and
// none is longer than its frame and 255 entries of 255 bytes: a longer build-record body
// cannot be a record list.
constexpr std::uint32_t kRecordAreaLimit = 0x10000 + rom_layout::kRecordPayload + 255u * 255u;

void LoadHeader(const std::uint8_t* h, ModuleHeaderFields* out) {
    out->size = LoadLe32(h + rom_layout::kHeaderSizeField);
    out->checksum = LoadLe32(h + rom_layout::kHeaderChecksum);
    out->link = LoadLe32(h + rom_layout::kHeaderLink);
    out->size16 = LoadLe16(h + rom_layout::kHeaderSize16);
    out->type = h[rom_layout::kHeaderType];
    out->flags = h[rom_layout::kHeaderFlags];
    out->idA = LoadLe16(h + rom_layout::kHeaderIdA);
    out->idB = LoadLe16(h + rom_layout::kHeaderIdB);
}

// How many of `data`'s bytes are the image: a file that holds the same image twice is one image.
std::size_t ImageLength(std::span<const std::uint8_t> data) {
    const std::size_t half = data.size() / 2;
    if (half != 0 && std::memcmp(data.data(), data.data() + half, half) == 0) return half;
    return data.size();
}

// Steps 1 to 7: the ROM bytes (romData holds them already), their size, bias and signature, and
// the build-record body.
RomStatus LoadRomAndRecords(RomImage* image) {
    // No bytes is a size of 0, a multiple of 32 KiB: an empty buffer fails for want of a
    // signature.
    const std::size_t length = image->romData.size();
    image->romSize = static_cast<std::uint32_t>(length);
    if (image->romSize % 0x8000 != 0) return rom_status::kBadRomSize;
    image->addressBias = image->romSize <= 0x100000 ? (0x100000 - image->romSize) % 0x100000 : 0;

    const qm::ByteSpan rom{image->romData};
    const std::uint8_t* signature = RomFindSignature(rom);
    if (signature == nullptr) return rom_status::kNoSignature;
    image->signature = const_cast<std::uint8_t*>(signature);
    std::memcpy(image->signatureSlot, signature - rom_layout::kSlotSignature, rom_layout::kSlotSize);

    const std::uint8_t* link = RomFindModule(rom, 0, rom_layout::kTypeBuildRecords, 0);
    if (link == nullptr) return rom_status::kNoBuildRecords;
    const std::uint64_t linkOffset = static_cast<std::uint64_t>(link - image->romData.data());
    const auto headerAt = RomHeaderFromLink(rom.size(), linkOffset);
    if (!headerAt) return rom_status::kNoRecordModule;
    ModuleHeaderFields header;
    LoadHeader(image->romData.data() + *headerAt, &header);
    std::uint64_t bodyLength = header.size;
    if (header.flags & rom_layout::kFlagPart) {
        // The joined body's total sits in the last part; no body is longer than the ROM.
        bodyLength = std::min<std::uint64_t>(rom.size(), kRecordAreaLimit);
    } else if ((header.flags & rom_layout::kFlagStored) == 0) {
        const auto expanded = qm::ReadLe32(rom, linkOffset + rom_layout::kLinkToBody + 4);
        if (!expanded) return rom_status::kNoRecordModule;
        bodyLength = *expanded;
    }
    if (bodyLength > kRecordAreaLimit) return rom_status::kNoRecordModule;

    const auto bufferSize = static_cast<std::uint32_t>(bodyLength + kRomBodySlack);
    image->recordArea.assign(bufferSize, 0xFF);
    const std::uint32_t read =
        RomReadModule(rom, image->recordArea, 0, rom_layout::kTypeBuildRecords, 0);
    if (read == 0) return rom_status::kNoRecordModule;
    image->recordArea.resize(std::min(read, bufferSize));
    return rom_status::kOk;
}

// Step 8: every record to the handlers of its tag, in stored order.
RomStatus HandleRecords(RomImage* image) {
    const std::span<const RomRecordHandlerEntry> handlers = RomRecordHandlers();
    RomRecordReader reader(image->recordArea);
    while (!reader.AtEnd()) {
        const qm::ByteSpan record = reader.Record();
        if (record.size() <= rom_layout::kRecordTag) return rom_status::kUnknownRecordTag;
        const std::uint8_t tag = record[rom_layout::kRecordTag];
        bool known = false;
        for (const RomRecordHandlerEntry& entry : handlers) {
            if (entry.tag != tag) continue;
            known = true;
            // A frame that does not fit, or a next offset that does not move forward, would
            // lose the rest of the list or loop: the record fails its layout check.
            if (record.size() < rom_layout::kRecordPayload) return rom_status::RecordLayout(tag);
            const RomStatus status = entry.handler(*image, record);
            if (status != rom_status::kOk) return status;
        }
        if (!known) return rom_status::kUnknownRecordTag;
        if (!reader.Next()) return rom_status::RecordLayout(tag);
    }
    return rom_status::kOk;
}

// Steps 10 to 12: savedItem and the boot block copy with the NCB area cleared.
RomStatus CopyBootBlock(RomImage* image) {
    const auto savedAt = RomTopOffset(image->romSize, image->savedItemOffset, sizeof image->savedItem);
    if (!savedAt) return rom_status::kOutsideRom;
    std::memcpy(image->savedItem, image->romData.data() + *savedAt, sizeof image->savedItem);

    const std::uint32_t size = image->bootBlockSize;
    if (size > image->romSize) return rom_status::kOutsideRom;
    image->bootBlockCopy.assign(image->romData.end() - size, image->romData.end());

    if (image->ncbAreaState == 0) return rom_status::kOk;
    const std::int64_t area = std::int64_t{size} - rom_layout::kTopSize + image->ncbAreaOffset;
    std::int64_t clearFrom = area;
    std::uint64_t clearCount = image->ncbAreaSize;
    if (area >= 0 && InBounds(size, static_cast<std::uint64_t>(area), 8) &&
        std::memcmp(image->bootBlockCopy.data() + area, rom_layout::kNcbName, 8) == 0) {
        image->ncbAreaState = 2;
    } else {
        clearFrom -= 8;
        clearCount += 8;
    }
    if (clearFrom < 0 || !InBounds(size, static_cast<std::uint64_t>(clearFrom), clearCount))
        return rom_status::kNcbAreaOutside;
    std::memset(image->bootBlockCopy.data() + clearFrom, 0, clearCount);
    return rom_status::kOk;
}

// Step 13: the main chain into the table, after the entries the handlers made.
RomStatus WalkMainChain(RomImage* image) {
    const std::uint16_t handlerEntries = image->moduleCount;
    const std::uint64_t firstLink =
        static_cast<std::uint64_t>(image->signature - image->romData.data()) + rom_layout::kSignatureToFirstLink;
    RomChainWalk walk({image->romData.data(), image->romSize}, firstLink, image->addressBias,
                      image->flatLinks != 0);
    while (const auto link = walk.Next()) {
        const std::uint32_t off = *link;
        ModuleRecord record{};
        RomStatus status = RomHeaderAtLink(*image, &record, off);
        if (status != rom_status::kOk) return status;

        int known = -1;
        for (std::uint16_t i = 0; i < handlerEntries && i < image->moduleCount; ++i) {
            if (image->modules[i].romOffset == off) {
                known = i;
                break;
            }
        }
        if (known >= 0) {
            const auto index = static_cast<std::uint16_t>(known);
            if (image->modules[index].alignment != 0) {
                // An aligned entry moves to the end of the table.
                status = RomInsertModule(*image, image->moduleCount, image->modules[index]);
                if (status == rom_status::kOk) status = RomDeleteModule(*image, index);
                if (status != rom_status::kOk) return status;
            }
        } else {
            if (image->moduleCount >= kRomMaxModules) return rom_status::kModuleTableFull;
            status = RomRecordFromHeader(*image, &record, off);
            if (status != rom_status::kOk) return status;
            if (record.header.type == rom_layout::kTypeBuildRecords) record.placed = 1;
            status = RomAppendRecord(*image, std::move(record));
            if (status != rom_status::kOk) return status;
        }
    }
    switch (walk.End()) {
        case RomChainEnd::kEnd: return rom_status::kOk;
        case RomChainEnd::kLoop: return rom_status::kChainCycle;
        case RomChainEnd::kNoMemory: return rom_status::kNoMemory;
        default: return rom_status::kOutsideRom;
    }
}

// Step 15: each run of parts ends in a final part that gets the joined body.
RomStatus JoinParts(RomImage* image) {
    std::uint16_t i = 0;
    while (i < image->moduleCount) {
        if (image->modules[i].partState != 1) {
            ++i;
            continue;
        }
        const std::uint16_t first = i;
        std::uint16_t last = i;
        while (last < image->moduleCount && image->modules[last].partState == 1) ++last;
        if (last >= image->moduleCount || image->modules[last].partState != 0)
            return rom_status::kPartRunBroken;

        ModuleRecord& final = image->modules[last];
        const std::uint32_t total = final.header.size;
        std::uint64_t pieces = 0;
        for (std::uint16_t p = first; p < last; ++p) {
            if (image->modules[p].data.empty()) return rom_status::kPartRunBroken;
            pieces += image->modules[p].header.size;
        }
        // The final part's own piece is the rest of the total and lies in the ROM.
        const std::uint64_t finalBody = std::uint64_t{final.romOffset} + rom_layout::kLinkToBody;
        if (pieces > total || final.data.empty() ||
            !InBounds(image->romSize, finalBody, total - pieces))
            return rom_status::kPartRunBroken;

        const ModuleRecord& head = image->modules[first];
        const std::uint32_t streamSize = LoadLe32(head.data.data());
        const std::uint32_t expandedSize = LoadLe32(head.data.data() + 4);
        for (std::uint16_t p = first; p < last; ++p) image->modules[p].placed = 1;

        std::vector<std::uint8_t> joined(std::size_t{total} + kRomBodySlack, 0xFF);
        std::uint32_t filled = 0;
        for (std::uint16_t p = first; p < last; ++p) {
            const ModuleRecord& part = image->modules[p];
            std::memcpy(joined.data() + filled, part.data.data(), part.header.size);
            filled += part.header.size;
        }
        std::memcpy(joined.data() + filled, final.data.data(), total - filled);
        final.data = std::move(joined);
        final.partState = 2;
        final.unpackedSize = expandedSize;
        final.streamSize = streamSize;
        i = static_cast<std::uint16_t>(last + 1);
    }
    return rom_status::kOk;
}

// True when the signature slot the scan found overlaps the bytes of a module body. A final part
// holds in the ROM only what its total leaves after the pieces in front of it.
bool SlotInsideBody(const RomImage& image) {
    const std::uint64_t slot = static_cast<std::uint64_t>(image.signature - image.romData.data()) -
                               rom_layout::kSlotSignature;
    const std::uint64_t slotEnd = slot + rom_layout::kSlotSize;
    std::uint64_t pieces = 0;
    for (std::uint16_t i = 0; i < image.moduleCount; ++i) {
        const ModuleRecord& e = image.modules[i];
        std::uint64_t own = e.header.size;
        if (e.partState == 2) own = own > pieces ? own - pieces : 0;
        pieces = e.partState == 1 ? pieces + e.header.size : 0;
        if (e.isAlias != 0) continue;
        const std::uint64_t body = std::uint64_t{e.romOffset} + rom_layout::kLinkToBody;
        if (body < slotEnd && slot < body + own) return true;
    }
    return false;
}

}  // namespace

RomStatus RomHeaderAtLink(const RomImage& image, ModuleRecord* record, std::uint32_t linkOffset) {
    *record = ModuleRecord{};
    const auto headerAt = RomHeaderFromLink(image.romSize, linkOffset);
    if (!headerAt) return rom_status::kOutsideRom;
    LoadHeader(image.romData.data() + *headerAt, &record->header);
    record->romOffset = linkOffset;
    return rom_status::kOk;
}

RomStatus RomRecordFromHeader(const RomImage& image, ModuleRecord* record, std::uint32_t linkOffset) {
    const std::uint32_t romSize = image.romSize;
    if (!RomHeaderFromLink(romSize, linkOffset)) return rom_status::kOutsideRom;
    const std::uint8_t flags = record->header.flags;
    const std::uint32_t size = record->header.size;

    if (flags & rom_layout::kFlagAlias) {
        // An alias has no body: it names the first header above its run that is no alias.
        record->blockName[0] = '\0';
        record->isAlias = 1;
        std::uint64_t header = std::uint64_t{linkOffset} - rom_layout::kHeaderLink;
        for (;;) {
            header += rom_layout::kHeaderSize;
            if (!InBounds(romSize, header, rom_layout::kHeaderSize)) return rom_status::kAliasRunOutside;
            const std::uint8_t* h = image.romData.data() + header;
            if ((h[rom_layout::kHeaderFlags] & rom_layout::kFlagAlias) == 0) {
                record->aliasTargetIdA = LoadLe16(h + rom_layout::kHeaderIdA);
                record->aliasTargetIdB = LoadLe16(h + rom_layout::kHeaderIdB);
                break;
            }
        }
    } else {
        // No body is longer than the ROM. The size of a final part is the total of all parts,
        // so its own bytes may end before `size` does: only what the ROM holds is copied and
        // the join checks the rest.
        if (size > romSize) return rom_status::kOutsideRom;
        const std::uint32_t body = linkOffset + rom_layout::kLinkToBody;
        const std::uint32_t held = std::min(size, romSize - body);
        record->data.assign(std::size_t{size} + kRomBodySlack, 0xFF);
        std::memcpy(record->data.data(), image.romData.data() + body, held);
    }

    if ((flags & rom_layout::kFlagStored) == 0) {
        record->compressRequest = 1;
        record->isCompressed = 1;
        if (!record->data.empty()) {
            record->streamSize = LoadLe32(record->data.data());
            record->unpackedSize = LoadLe32(record->data.data() + 4);
        }
    } else {
        record->streamSize = 0;
        record->unpackedSize = size;
    }
    if (flags & rom_layout::kFlagPart) record->partState = 1;
    if (flags & (rom_layout::kFlagGroup | rom_layout::kFlagStored)) record->placementGroup = 1;
    return rom_status::kOk;
}

namespace {

RomStatus ParseSteps(RomImage& image) {
    RomStatus status = LoadRomAndRecords(&image);
    if (status != rom_status::kOk) return status;
    status = HandleRecords(&image);
    if (status != rom_status::kOk) return status;
    if (image.flatLinks != 0) image.addressBias = 0;
    status = CopyBootBlock(&image);
    if (status != rom_status::kOk) return status;
    status = WalkMainChain(&image);
    if (status != rom_status::kOk) return status;
    RomCountAliases(image);
    status = JoinParts(&image);
    if (status != rom_status::kOk) return status;

    // Whole modules and non-final parts carry their full body in the ROM.
    for (std::uint16_t i = 0; i < image.moduleCount; ++i) {
        const ModuleRecord& e = image.modules[i];
        if (e.isAlias != 0 || e.partState == 2) continue;
        if (!InBounds(image.romSize, std::uint64_t{e.romOffset} + rom_layout::kLinkToBody,
                      e.header.size))
            return rom_status::kOutsideRom;
    }
    if (SlotInsideBody(image)) return rom_status::kSignatureInBody;

    RomComputeSpaces(image);
    image.fillByte = static_cast<std::uint8_t>(~image.signatureSlot[rom_layout::kSlotFillComplement]);
    image.parsed = 1;
    return rom_status::kOk;
}

}  // namespace

RomStatus RomParse(RomImage& image, std::span<const std::uint8_t> data) {
    if (data.size() > kRomMaxFileSize) return rom_status::kRomTooLarge;
    try {
        image.romData.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(ImageLength(data)));
        return ParseSteps(image);
    } catch (const std::bad_alloc&) {
        return rom_status::kNoMemory;
    }
}

RomStatus RomParse(RomImage& image, std::vector<std::uint8_t>&& bytes) {
    if (bytes.size() > kRomMaxFileSize) return rom_status::kRomTooLarge;
    if (ImageLength(bytes) != bytes.size()) return RomParse(image, std::span<const std::uint8_t>(bytes));
    image.romData = std::move(bytes);
    try {
        return ParseSteps(image);
    } catch (const std::bad_alloc&) {
        return rom_status::kNoMemory;
    }
}

RomStatus RomOpen(const char* path, RomImageHandle* out) {
    out->reset();
    if (path == nullptr) return rom_status::kFileOpen;
    const std::size_t pathLength = strnlen(path, kRomPathChars + 1);
    if (pathLength > kRomPathChars) return rom_status::kPathTooLong;
    *out = RomCreate();
    if (*out == nullptr) return rom_status::kNoMemory;
    RomImage& image = **out;
    std::memcpy(image.path, path, pathLength);
    image.path[pathLength] = '\0';

    // The size decides before anything is read: a file larger than any image, or one that
    // cannot hold whole 32 KiB units, is refused for that reason, not for a failed read.
    const auto length = RomFileLength(path);
    if (!length || *length == 0) return rom_status::kFileOpen;
    if (*length > kRomMaxFileSize) return rom_status::kRomTooLarge;
    if (*length % 0x8000 != 0) return rom_status::kBadRomSize;
    const std::uint32_t size = RomFileSize(path);
    if (size == 0) return rom_status::kFileOpen;
    std::vector<std::uint8_t> bytes;
    // A file that changed size since it was measured is not read whole.
    if (RomReadWholeFile(path, bytes, kRomMaxFileSize) != RomFileRead::kOk || bytes.size() != size)
        return rom_status::kFileRead;
    return RomParse(image, std::move(bytes));
}
