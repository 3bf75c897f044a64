// The fresh build-record list and its module, and the checksums of the main chain, the boot block
// and the signature slot.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;
using namespace rom_layout;

// Encodes the image's tables (version text, offsets, fixed and aligned modules, areas, boot
// blocks) as a chain of tagged records, places that list in the new ROM as a stored module, and
// computes the sums over the finished ROM. RebuildBuildRecords drives WriteRecordList, finds room
// for the result and links it into the main chain. Apart from the boot checksum, the work starts
// from context.rebuildSignature, and the chain end is taken from context.lastLink, so
// RebuildSignatureSlot has to run first. Checksums need final bytes: module checksums come after
// the last link, and the signature checksum comes after those, because its range takes in module
// headers.
constexpr std::uint32_t kRecordBufferSize = 13108;

// Appends records to the work buffer; the previous record's next offset is chained to each new
// one, and the last one keeps 0xFFFF.
class RecordWriter {
public:
    explicit RecordWriter(std::uint8_t* buffer) : buffer_(buffer) {}

    // Starts a record and returns where its entries go.
    std::uint8_t* Begin(std::uint8_t tag, std::uint8_t entrySize, std::uint8_t count) {
        // length_ is still the start of the new record here, counted from the buffer start, so it
        // has to be stored before it advances. The first record has no predecessor to patch.
        if (last_ != nullptr) qm::StoreLe16(last_ + kRecordNext, static_cast<std::uint16_t>(length_));
        last_ = buffer_ + length_;
        qm::StoreLe16(last_ + kRecordNext, 0xFFFF);
        last_[kRecordTag] = tag;
        last_[kRecordEntrySize] = entrySize;
        last_[kRecordEntryCount] = count;
        // Room for all the entries is reserved at once, so the caller must fill exactly entrySize
        // * count bytes from the returned pointer; bytes it skips stay as the buffer was
        // allocated.
        length_ += kRecordPayload + std::uint32_t{entrySize} * count;
        return last_ + kRecordPayload;
    }
    std::uint32_t Length() const { return length_; }

private:
    std::uint8_t* buffer_;
    std::uint8_t* last_ = nullptr;
    std::uint32_t length_ = 0;
};

// Two little-endian 32-bit words make an 8-byte pair, which is the form of the offset and size
// pairs in the records.
void Put8x2(std::uint8_t* p, std::uint32_t a, std::uint32_t b) {
    qm::StoreLe32(p, a);
    qm::StoreLe32(p + 4, b);
}

// Selects main-chain modules that must keep a fixed address or an alignment. WriteRecordList uses
// the same test to count and to write, which keeps the entry count and the entries in step.
bool Listed(const ModuleRecord& m) {
    return m.isAlias == 0 && !HasBlockName(m) && (IsFixedAddress(m.fixedAddress) || m.alignment != 0);
}

// The index a parse gives the block named `name` while it loads the block's modules: the
// extended boot block comes first (tag 0x30), then the tag-0x50 blocks in the order written
// below. A BBFS block moves to the front only after its modules are loaded.
int BlockIndexOf(const RomImage& image, const char* name) {
    const bool hasEbb = std::any_of(image.bootBlocks.begin(), image.bootBlocks.end(),
                                    [](const BootBlockRecord& b) { return b.kind == kBlockKindEbb; });
    int listed = hasEbb ? 1 : 0;
    for (const BootBlockRecord& block : image.bootBlocks) {
        const bool match = std::strncmp(block.name, name, kRomBlockNameChars + 1) == 0;
        if (block.kind == kBlockKindEbb) {
            if (match) return 0;
            continue;
        }
        if (match) return listed;
        ++listed;
    }
    return -1;
}

// Block modules get their position in the block: the count of headers before them.
void NumberBlockModules(RomImage& image) {
    for (const BootBlockRecord& block : image.bootBlocks) {
        std::uint32_t position = 0;
        for (std::uint16_t i = 0; i < image.moduleCount && i < kRomMaxModules; ++i) {
            ModuleRecord& m = image.modules[i];
            if (m.isAlias != 0 || std::strncmp(m.blockName, block.name, kRomBlockNameChars + 1) != 0)
                continue;
            m.listIndex = static_cast<std::uint8_t>(position);
            position += m.aliasCount + 1u;
        }
    }
}

// Writes the list into buffer; returns its length, or a status through *status.
std::uint32_t WriteRecordList(const RebuildContext& context, RomImage& image, std::uint8_t* buffer, RomStatus* status) {
    RecordWriter w(buffer);
    std::memcpy(w.Begin(kVersionRecord.tag, kVersionRecord.entrySize, 1), image.versionText, 4);

    std::uint8_t* e = w.Begin(kLayoutRecord.tag, kLayoutRecord.entrySize, 1);
    e[0] = image.layoutMode;
    e[1] = (context.rebuildSignature - kSlotSignature)[kSlotFlags];

    Put8x2(w.Begin(kTopItemsRecord.tag, kTopItemsRecord.entrySize, 1), image.savedItemOffset, image.bootChecksumOffset);
    if (image.ncbAreaState != 0)
        Put8x2(w.Begin(kNcbAreaRecord.tag, kNcbAreaRecord.entrySize, 1), image.ncbAreaOffset, image.ncbAreaSize);
    Put8x2(w.Begin(kStampRecord.tag, kStampRecord.entrySize, 1), image.bcdDateOffset, image.bcdTimeOffset);
    Put8x2(w.Begin(kBootBlockRecord.tag, kBootBlockRecord.entrySize, 1), image.bootRegionSize, image.padBelowBoot);

    // The entry counts are those of the elements written, so a record always matches its count.
    const std::uint16_t modules = std::min<std::uint16_t>(image.moduleCount, kRomMaxModules);
    const auto listed = std::count_if(image.modules.begin(), image.modules.begin() + modules, Listed);
    if (listed > kListedModulesRecord.maxCount) {
        *status = rom_status::RecordLayout(kListedModulesRecord.tag);
        return 0;
    }
    if (listed != 0) {
        e = w.Begin(kListedModulesRecord.tag, kListedModulesRecord.entrySize, static_cast<std::uint8_t>(listed));
        for (std::uint16_t i = 0; i < modules; ++i) {
            const ModuleRecord& m = image.modules[i];
            if (!Listed(m)) continue;
            e[0] = m.listIndex;
            e[1] = m.alignment;
            qm::StoreLe32(e + 2, m.alignment != 0 ? kListedNoAddress : m.fixedAddress - FlatFixedBias(image));
            e += 6;
        }
    }

    NumberBlockModules(image);
    const auto inBlock = [](const ModuleRecord& m) {
        return m.isAlias == 0 && HasBlockName(m) && m.alignment != 0;
    };
    const auto aligned = std::count_if(image.modules.begin(), image.modules.begin() + modules, inBlock);
    if (aligned > kBlockAlignRecord.maxCount) {
        *status = rom_status::RecordLayout(kBlockAlignRecord.tag);
        return 0;
    }
    if (aligned != 0) {
        e = w.Begin(kBlockAlignRecord.tag, kBlockAlignRecord.entrySize, static_cast<std::uint8_t>(aligned));
        for (std::uint16_t i = 0; i < modules; ++i) {
            const ModuleRecord& m = image.modules[i];
            if (!inBlock(m)) continue;
            const int block = BlockIndexOf(image, m.blockName);
            if (block >= 0) {
                e[0] = static_cast<std::uint8_t>(block);
                e[1] = m.listIndex;
                e[2] = m.alignment;
            }
            e += 3;
        }
    }

    const auto fixedBlocks = std::count_if(image.bootBlocks.begin(), image.bootBlocks.end(),
                                           [](const BootBlockRecord& b) { return b.kind != kBlockKindEbb; });
    const auto fixedItems = static_cast<std::ptrdiff_t>(image.areaCount()) + fixedBlocks;
    if (fixedItems > kBlockListRecord.maxCount) {
        *status = rom_status::RecordLayout(kBlockListRecord.tag);
        return 0;
    }
    if (fixedItems != 0) {
        e = w.Begin(kBlockListRecord.tag, kBlockListRecord.entrySize, static_cast<std::uint8_t>(fixedItems));
        for (const AreaRecord& area : image.areas) {
            e[0] = !area.data.empty() ? kListFlagAreaCopy : 0;
            e[1] = area.fillValue;
            Put8x2(e + 2, area.offset, area.size);
            e += 10;
        }
        for (const BootBlockRecord& block : image.bootBlocks) {
            if (block.kind == kBlockKindEbb) continue;
            e[0] = kListFlagBlock;
            e[1] = block.fillValue;
            Put8x2(e + 2, block.offset, block.size);
            e += 10;
        }
    }
    *status = rom_status::kOk;
    return w.Length();
}

// Header offset of the last header entered into the main chain, or the slot's offset when none.
std::optional<std::uint32_t> LowestHeaderTop(const RebuildContext& context) {
    // RebuildSignatureSlot points lastLink at the signature, so equality means that no module has
    // been linked yet and the slot itself is the lowest thing placed.
    if (context.lastLink == context.rebuildSignature)
        return OffsetOf(context, context.rebuildSignature - kSlotSignature, kSlotSize);
    const auto link = OffsetOf(context, context.lastLink, 4);
    // A link closer to the ROM start than kHeaderLink cannot lie inside a whole header, and the
    // subtraction below would wrap.
    if (!link || *link < kHeaderLink) return std::nullopt;
    return *link - kHeaderLink;
}

}  // namespace

RomStatus RebuildBuildRecords(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (context.rebuildSignature == nullptr) return rom_status::kOutsideRom;

    std::vector<std::uint8_t> buffer(kRecordBufferSize, 0xFF);
    RomStatus status = rom_status::kOk;
    const std::uint32_t length = WriteRecordList(context, *image, buffer.data(), &status);
    if (status != rom_status::kOk) return status;
    buffer.resize(length);
    image->recordArea = std::move(buffer);

    const std::uint32_t moduleSize = RomRoundUp4(length);
    const std::uint32_t extent = moduleSize + kHeaderSize;
    if (image->extendedLayout != 0) {
        bool found = false;
        for (const std::uint16_t k : context.freeRegionOrder) {
            FreeRegion& region = context.freeRegions[k];
            if (region.size < extent) continue;
            context.placeOffset = region.start - image->addressBias;
            region.start += extent;
            region.size -= extent;
            RebuildSortRegions(context);
            found = true;
            break;
        }
        if (!found) {
            std::uint32_t largest = 0;
            for (const FreeRegion& region : context.freeRegions) largest = std::max(largest, region.size);
            image->overflowBytes = extent - largest;
            return rom_status::kRomFull;
        }
    } else {
        // Directly below the lowest header placed, on a multiple of 8.
        const auto top = LowestHeaderTop(context);
        if (!top) return rom_status::kOutsideRom;
        if (*top < extent) {
            image->overflowBytes = extent - *top;
            return rom_status::kRomFull;
        }
        context.placeOffset = (*top - extent) & ~7u;
    }

    const std::uint32_t at = context.placeOffset;
    if (!Fits(*image, at, extent)) return rom_status::kOutsideRom;
    ModuleHeaderFields header;
    header.size = moduleSize;
    header.size16 = moduleSize < 0x10000u ? static_cast<std::uint16_t>(moduleSize) : 0xFFFF;
    header.type = kTypeBuildRecords;
    header.flags = kFlagStored;
    StoreHeader(context.romData.data() + at, header);
    std::memcpy(context.romData.data() + at + kHeaderSize, image->recordArea.data(), length);
    return RebuildLinkModule(context, at + kHeaderLink);
}

namespace {

// The module that keeps its stored checksum and whose header this is (the same type, ids, size
// and flags; each record answers for one header), or null.
const ModuleRecord* KeptChecksumModule(const RomImage& image, const std::uint8_t* header,
                                       std::vector<bool>& used) {
    for (std::size_t i = 0; i < used.size(); ++i) {
        const ModuleRecord& m = image.modules[i];
        if (m.keepChecksum == 0 || used[i]) continue;
        if (m.header.type != header[kHeaderType] || m.header.flags != header[kHeaderFlags] ||
            m.header.idA != qm::LoadLe16(header + kHeaderIdA) ||
            m.header.idB != qm::LoadLe16(header + kHeaderIdB) ||
            m.header.size != qm::LoadLe32(header + kHeaderSizeField))
            continue;
        used[i] = true;
        return &m;
    }
    return nullptr;
}

}  // namespace

RomStatus RebuildModuleChecksums(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    const auto signature = OffsetOf(context, context.rebuildSignature, kSlotSize - kSlotSignature);
    if (!signature) return rom_status::kOutsideRom;

    const std::uint32_t bias = image->flatLinks != 0 ? 0 : SegmentBias(image->romSize);
    const qm::MutableByteSpan rom = NewImage(context);
    std::vector<bool> kept_used(std::min<std::size_t>(image->moduleCount, kRomMaxModules), false);
    std::uint32_t sum = 0;     // words of the pieces before the final part
    std::uint32_t length = 0;  // their bytes: non-zero marks the next whole header a final part
    RomChainWalk walk(rom, std::uint64_t{*signature} + kSignatureToFirstLink, bias,
                      image->flatLinks != 0);
    while (const auto link = walk.Next()) {
        const std::uint32_t at = *link;
        std::uint8_t* header = rom.data() + at - kHeaderLink;
        const std::uint32_t size = qm::LoadLe32(header + kHeaderSizeField);
        const std::uint8_t flags = header[kHeaderFlags];
        qm::StoreLe32(header + kHeaderChecksum, 0);
        std::uint32_t checksum = 0;
        if ((flags & kFlagPart) != 0) {
            if (!Fits(*image, at + kLinkToBody, size)) return rom_status::kOutsideRom;
            checksum = 0xFFFFFFFFu;
            sum += WordSum(rom.subspan(at + kLinkToBody, size));
            length += size;
        } else if (length != 0) {
            if (size < length || !Fits(*image, at - kHeaderLink, std::uint64_t{size} + kHeaderSize - length))
                return rom_status::kPartRunBroken;
            sum += WordSum(rom.subspan(at - kHeaderLink, size + kHeaderSize - length));
            checksum = 0u - sum;
            sum = 0;
            length = 0;
        } else {
            const std::uint64_t covered =
                (flags & kFlagAlias) != 0 ? kHeaderSize : std::uint64_t{size} + kHeaderSize;
            if (!Fits(*image, at - kHeaderLink, covered)) return rom_status::kOutsideRom;
            checksum = RomChecksum32(rom.subspan(at - kHeaderLink, covered));
        }
        if (const ModuleRecord* kept = KeptChecksumModule(*image, header, kept_used)) checksum = kept->header.checksum;
        qm::StoreLe32(header + kHeaderChecksum, checksum);
    }
    return walk.End() == RomChainEnd::kEnd ? rom_status::kOk : rom_status::kOutsideRom;
}

// The boot block's sum counts a block that starts inside it (a BBFS block, which carries sums
// of its own and is written after this step) as zero bytes, whatever the boot block copy holds
// there. The word itself must not lie in such a block, which would overwrite it.
RomStatus RebuildBootChecksum(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    const auto at = TopOffset(*image, image->bootChecksumOffset, 4);
    if (!at || image->bootBlockSize > image->romSize) return rom_status::kOutsideRom;
    const std::uint32_t bootStart = image->romSize - image->bootBlockSize;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> zeroed;  // within the boot block
    for (const BootBlockRecord& block : image->bootBlocks) {
        if (block.kind == kBlockKindEbb || block.offset <= bootStart || block.offset >= image->romSize)
            continue;
        const std::uint32_t size = std::min(block.size, image->romSize - block.offset);
        if (*at + 4 > block.offset && *at < block.offset + size) return rom_status::RecordLayout(0x20);
        zeroed.emplace_back(block.offset - bootStart, size);
    }

    Put32(context, *at, 0);
    const qm::ByteSpan boot = NewImage(context).last(image->bootBlockSize);
    std::uint32_t checksum = 0;
    if (zeroed.empty()) {
        checksum = RomChecksum32(boot);
    } else {
        std::vector<std::uint8_t> copy(boot.begin(), boot.end());
        for (const auto& [offset, size] : zeroed) std::fill_n(copy.begin() + offset, size, std::uint8_t{0});
        checksum = RomChecksum32(copy);
    }
    if ((image->keepSums & kKeepBootSum) != 0 && !image->romData.empty())
        checksum = qm::LoadLe32(image->romData.data() + *at);  // as the damaged ROM stored it
    Put32(context, *at, checksum);
    return rom_status::kOk;
}

RomStatus RebuildSignatureChecksum(RebuildContext& context) {
    RomImage* image = CurrentWithRom(context);
    if (image == nullptr) return NoImageStatus(context);
    if (context.rebuildSignature == nullptr) return rom_status::kOutsideRom;
    const auto slot = OffsetOf(context, context.rebuildSignature - kSlotSignature, kSlotSize);
    if (!slot) return rom_status::kOutsideRom;
    std::uint8_t* p = context.romData.data() + *slot;
    qm::StoreLe32(p + kSlotChecksum, 0);
    const std::uint32_t end = *slot + kSlotSize;

    std::uint32_t length = end;
    if (image->extendedLayout == 0) {
        const auto last = LowestHeaderTop(context);
        if (!last || *last > end) return rom_status::kOutsideRom;
        length = end - (*last & ~7u);
    }
    const std::uint16_t units = length < 0x80000u ? static_cast<std::uint16_t>(length / 8) : 0xFFFF;
    const std::uint32_t covered = std::uint32_t{units} * 8;
    if (covered > end) return rom_status::kOutsideRom;
    qm::StoreLe16(p + kSlotCheckedLength, units);
    std::uint32_t checksum = RomChecksum32(NewImage(context).subspan(end - covered, covered));
    if ((image->keepSums & kKeepSlotSum) != 0) checksum = qm::LoadLe32(image->signatureSlot + kSlotChecksum);
    qm::StoreLe32(p + kSlotChecksum, checksum);
    std::memcpy(image->signatureSlot, p, kSlotSize);
    return rom_status::kOk;
}
