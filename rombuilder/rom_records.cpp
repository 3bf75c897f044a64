// Build-record fixtures: the record frame (u16 next, u8 tag, u8 entry size, u8 entry count,
// entries) written byte by byte, independent of the library's reader.
#include "rombuilder/rom_records.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace qmtest {
namespace {

void Le16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Pair(std::uint32_t a, std::uint32_t b) {
    Bytes e;
    Le32(e, a);
    Le32(e, b);
    return e;
}

RecordSpec Record(std::uint8_t tag, std::uint8_t entrySize, std::vector<Bytes> entries = {}) {
    RecordSpec r;
    r.tag = tag;
    r.entrySize = entrySize;
    r.entries = std::move(entries);
    return r;
}

RecordSpec PairRecord(std::uint8_t tag, std::uint32_t a, std::uint32_t b) {
    return Record(tag, 8, {Pair(a, b)});
}

}  // namespace

Bytes RecordList(const std::vector<RecordSpec>& records, std::size_t padding) {
    Bytes out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordSpec& r = records[i];
        std::size_t length = 5;
        for (const Bytes& e : r.entries) length += e.size();
        const std::size_t chained = i + 1 == records.size() ? 0xFFFF : out.size() + length;
        if (chained > 0xFFFF) throw std::runtime_error("record list longer than 64 KiB");
        Le16(out, r.next.value_or(static_cast<std::uint16_t>(chained)));
        out.push_back(r.tag);
        out.push_back(r.entrySize);
        out.push_back(r.entryCount.value_or(static_cast<std::uint8_t>(r.entries.size())));
        for (const Bytes& e : r.entries) out.insert(out.end(), e.begin(), e.end());
    }
    out.insert(out.end(), padding, 0);
    return out;
}

RecordSpec LayoutRecord(std::uint8_t mode, std::uint8_t linkFlags) {
    return Record(0x10, 2, {{mode, linkFlags}});
}

RecordSpec TopItemsRecord(std::uint32_t savedItem, std::uint32_t bootChecksum) {
    return PairRecord(0x20, savedItem, bootChecksum);
}

RecordSpec ExtendedTopItemsRecord(std::uint32_t savedItem, std::uint32_t bootChecksum,
                                  std::uint32_t ncbOffset, std::uint32_t ncbSize,
                                  std::uint8_t flags) {
    Bytes e = Pair(savedItem, bootChecksum);
    Le32(e, ncbOffset);
    Le32(e, ncbSize);
    e.push_back(flags);
    return Record(0x20, 17, {e});
}

RecordSpec NcbAreaRecord(std::uint32_t offset, std::uint32_t size) {
    return PairRecord(0x21, offset, size);
}

RecordSpec StampRecord(std::uint32_t dateOffset, std::uint32_t timeOffset) {
    return PairRecord(0x2F, dateOffset, timeOffset);
}

RecordSpec BootRegionRecord(std::uint32_t regionSize, std::uint32_t padBelowBoot) {
    return PairRecord(0x30, regionSize, padBelowBoot);
}

RecordSpec ListedModulesRecord(const std::vector<ListedEntry>& entries) {
    RecordSpec r = Record(0x40, 6);
    for (const ListedEntry& l : entries) {
        Bytes e{l.index, l.alignment};
        Le32(e, l.address);
        r.entries.push_back(e);
    }
    return r;
}

RecordSpec BlockAlignRecord(const std::vector<BlockAlignEntry>& entries) {
    RecordSpec r = Record(0x41, 3);
    for (const BlockAlignEntry& a : entries) r.entries.push_back({a.block, a.position, a.alignment});
    return r;
}

RecordSpec BlockListRecord(const std::vector<BlockListEntry>& entries) {
    RecordSpec r = Record(0x50, 10);
    for (const BlockListEntry& b : entries) {
        Bytes e{b.flags, b.fill};
        Le32(e, b.offset);
        Le32(e, b.size);
        r.entries.push_back(e);
    }
    return r;
}

RecordSpec VersionRecord(std::string_view text) {
    Bytes e(4, ' ');
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i) e[i] = static_cast<std::uint8_t>(text[i]);
    return Record(0x60, 4, {e});
}

ModuleSpec StoredRecordModule(const Bytes& list) {
    ModuleSpec m;
    m.type = 0x80;
    m.flags = kStored;
    m.body = list;
    return m;
}

ModuleSpec CompressedRecordModule(const Bytes& stream) {
    ModuleSpec m = StoredRecordModule(stream);
    m.flags = 0;
    return m;
}

std::vector<RecordSpec> BasicRecords(bool flatLinks, std::uint32_t bootRegionSize,
                                     std::uint32_t padBelowBoot) {
    return {VersionRecord("1.01"), LayoutRecord(0, flatLinks ? 1 : 0),
            TopItemsRecord(0xFFE0, 0xFFF0), StampRecord(0xFF00, 0xFF04),
            BootRegionRecord(bootRegionSize, padBelowBoot)};
}

RomBuilder BasicRom(std::uint32_t romSize, bool flatLinks) {
    RomBuilder b(romSize);
    SlotSpec slot;
    slot.offset = romSize - 0x10000 - 32;
    slot.flags = flatLinks ? kSlotFlat : 0;
    b.SetSlot(slot);
    return b;
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Doubled(const Bytes& rom) {
    Bytes out = rom;
    out.insert(out.end(), rom.begin(), rom.end());
    return out;
}

Bytes SealBootBlock(Bytes rom, std::uint32_t bootSize) {
    constexpr std::uint32_t kChecksumInTop = 0xFFF0;
    if (rom.size() < 0x10000 || rom.size() < bootSize || bootSize % 4 != 0) return rom;
    const std::size_t at = rom.size() - 0x10000 + kChecksumInTop;
    for (int i = 0; i < 4; ++i) rom[at + i] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = rom.size() - bootSize; i < rom.size(); i += 4)
        sum += std::uint32_t{rom[i]} | std::uint32_t{rom[i + 1]} << 8 |
               std::uint32_t{rom[i + 2]} << 16 | std::uint32_t{rom[i + 3]} << 24;
    const std::uint32_t value = 0u - sum;
    for (int i = 0; i < 4; ++i) rom[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return rom;
}

}  // namespace qmtest
