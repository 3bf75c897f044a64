#include "rebuild/rom_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/bytes.h"
#include "lzh/lzh_format.h"
#include "romlib/rom_layout.h"
#include "romlib/romlib.h"

namespace {

using namespace rom_layout;
using qm::ByteSpan;
using qm::InBounds;
using qm::LoadLe16;
using qm::LoadLe32;

constexpr std::uint32_t kMaxRecordModule = 0x100000;  // far above any build-record list

// A range of the ROM that held other bytes when a sum was taken.
struct Range {
    std::uint32_t offset;
    std::uint32_t size;
    std::uint8_t flags;  // tag-0x50 flags: bit 1 a block, else an area
};

struct Layout {
    std::optional<std::uint32_t> bootRegionSize;
    std::vector<Range> fixedItems;  // tag-0x50 entries
};

// A module type as the module table lists it: "0Eh".
std::string TypeHex(std::uint8_t type) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(type));
    return text;
}

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", v);
    return text;
}

// Single use: Run moves report_ out at the end, so a second call would start from a moved-from
// report. It keeps only a view of the ROM, which must outlive it.
class Checker {
public:
    explicit Checker(ByteSpan rom) : rom_(rom) {}

    RomCheckReport Run() {
        const std::uint8_t* signature = RomFindSignature(rom_);
        if (signature == nullptr) {
            Fail("no signature slot");
            return std::move(report_);
        }
        // RomFindSignature points at the signature inside the slot, so the field's offset is taken
        // off to get the slot's start, from which the other slot fields are counted.
        slot_ = static_cast<std::uint32_t>(signature - rom_.data()) - kSlotSignature;
        // The slot stores the fill byte inverted: a stored 00h gives FFh, a stored FFh gives 00h.
        fill_ = static_cast<std::uint8_t>(~rom_[slot_ + kSlotFillComplement]);
        const std::optional<Layout> layout = ReadLayout();
        CheckMainChain();
        CheckSlot(layout ? layout->fixedItems : std::vector<Range>{});
        if (layout) {
            CheckBootRegion(*layout);
        }
        return std::move(report_);
    }

private:
    // A structure that keeps sums from being checked, as one line.
    void Fail(std::string line) {
        report_.failures.push_back(line);
        report_.items.push_back({std::move(line), std::nullopt, false, {}});
    }
    // A failure at `place` (a module's, when `header` is its header's offset).
    void Fail(const std::string& place, std::string problem,
              std::optional<std::uint32_t> header = std::nullopt) {
        report_.failures.push_back(place + ": " + problem);
        report_.items.push_back({place, header, false, std::move(problem)});
    }
    // A sum at `place` that was checked: counted, listed, and a failure unless it `held`.
    void Sum(const std::string& place, bool held, std::string problem,
             std::optional<std::uint32_t> header = std::nullopt) {
        // Counted even when the range could not be read: callers pass false for a body that runs
        // out of bounds.
        ++report_.sumsChecked;
        if (held)
            report_.items.push_back({place, header, true, {}});
        else
            Fail(place, std::move(problem), header);
    }

    // Sum of the bytes [offset, offset + size) with the given ranges read as `value`.
    std::uint32_t SumWith(std::uint32_t offset, std::uint32_t size, const std::vector<Range>& ranges,
                          std::uint8_t value) const {
        // The range must already lie inside the ROM: nothing here tests it. The copy lets ranges
        // be overwritten while the ROM view stays read-only.
        std::vector<std::uint8_t> copy(rom_.begin() + offset, rom_.begin() + offset + size);
        for (const Range& r : ranges) {
            // Each range is clipped to the summed one, so it may start before it, run past it or
            // miss it. Summing 100h bytes from 100h with a range of 100h bytes at 180h gives lo
            // 180h and hi 200h, and bytes 80h to FFh of the copy are replaced. The ends are 64-bit
            // so that offset plus size cannot wrap.
            const std::uint64_t lo = std::max<std::uint64_t>(r.offset, offset);
            const std::uint64_t hi = std::min<std::uint64_t>(std::uint64_t{r.offset} + r.size,
                                                             std::uint64_t{offset} + size);
            if (lo < hi) std::memset(copy.data() + (lo - offset), value, hi - lo);
        }
        // RomChecksum32 gives the value that brings a sum to zero; negating it gives the plain sum
        // modulo 2^32.
        return 0u - RomChecksum32(copy);
    }

    std::uint32_t SumOf(std::uint32_t offset, std::uint64_t size) const {
        return 0u - RomChecksum32(rom_.subspan(offset, size));
    }

    // The build records this check needs: the boot region size and the tag-0x50 entries.
    std::optional<Layout> ReadLayout() {
        const std::uint8_t* link = RomFindModule(rom_, 0, kTypeBuildRecords, 0);
        if (link == nullptr) {
            Fail("no build-record module: boot block and blocks not checked");
            return std::nullopt;
        }
        const std::uint8_t* header = link - kHeaderLink;
        std::uint32_t length = LoadLe32(header + kHeaderSizeField);
        // The size field counts the body as it lies in the ROM. For a compressed body the buffer
        // has to take the expanded size, read from the second dword of the body; when that lies
        // outside the ROM the length becomes 0 and is refused below.
        if ((header[kHeaderFlags] & kFlagStored) == 0) {
            const auto expanded = qm::ReadLe32(rom_, link - rom_.data() + kLinkToBody + 4);
            length = expanded.value_or(0);
        }
        if (length == 0 || length > kMaxRecordModule) {
            Fail("build-record module unreadable: boot block and blocks not checked");
            return std::nullopt;
        }
        // length sizes the buffer, but only the count RomReadModule returns is kept, so the record
        // reader does not see the slack.
        std::vector<std::uint8_t> list(length + kRomBodySlack, 0xFF);
        const std::uint32_t read = RomReadModule(rom_, list, 0, kTypeBuildRecords, 0);
        if (read == 0) {
            Fail("build-record module unreadable: boot block and blocks not checked");
            return std::nullopt;
        }
        list.resize(read);

        Layout layout;
        RomRecordReader reader(list);
        while (reader.HasFrame()) {
            const std::size_t at = reader.Offset();
            const std::uint8_t tag = list[at + kRecordTag];
            const std::uint8_t entrySize = list[at + kRecordEntrySize];
            const std::uint8_t count = list[at + kRecordEntryCount];
            const std::size_t payload = at + kRecordPayload;
            if (tag == kBootBlockRecord.tag && entrySize == kBootBlockRecord.entrySize && count >= 1 &&
                InBounds(list.size(), payload, kBootBlockRecord.entrySize)) {
                layout.bootRegionSize = LoadLe32(list.data() + payload);
            } else if (tag == kBlockListRecord.tag && entrySize == kBlockListRecord.entrySize) {
                // A count larger than the list can hold is cut at the list's end instead of being
                // refused, so the whole entries before it are kept.
                for (std::size_t e = 0; e < count && InBounds(list.size(), payload + std::size_t{kBlockListRecord.entrySize} * e, kBlockListRecord.entrySize); ++e) {
                    const std::uint8_t* p = list.data() + payload + std::size_t{kBlockListRecord.entrySize} * e;
                    // Byte 0 holds the flags, bytes 2 to 5 the offset and 6 to 9 the size. Byte 1,
                    // the entry's own fill value, is left out because the callers of SumWith
                    // choose the replacement byte.
                    layout.fixedItems.push_back({LoadLe32(p + 2), LoadLe32(p + 6), p[0]});
                }
            }
            if (!reader.Next()) break;
        }
        if (!layout.bootRegionSize) Fail("build records give no boot region size: boot block not checked");
        return layout;
    }

    // Sorts each header into one of three cases, in this order: a non-final part, a final part
    // (known by length being nonzero), or a module of its own. sum and length carry the pieces of
    // one multi-part module from entry to entry.
    void CheckMainChain() {
        std::uint32_t entry = 0;
        std::uint32_t sum = 0;
        std::uint32_t length = 0;  // bytes of the pieces before a final part
        const RomChainEnd end = RomWalkChain(rom_, [&](std::uint32_t link) {
            const std::uint32_t at = link - kHeaderLink;
            const std::uint8_t* header = rom_.data() + at;
            const std::uint32_t size = LoadLe32(header + kHeaderSizeField);
            const std::uint8_t flags = header[kHeaderFlags];
            const std::string name = "main chain entry " + std::to_string(entry++) + " (type " +
                                     TypeHex(header[kHeaderType]) + ", header at " + Hex(at) + ")";
            if ((flags & kFlagPart) != 0) {
                if (!InBounds(rom_.size(), at + kHeaderSize, size)) {
                    Sum(name, false, "part body runs past the end of the ROM", at);
                    return false;
                }
                const std::uint32_t checksum = LoadLe32(header + kHeaderChecksum);
                Sum(name, checksum == 0xFFFFFFFFu,
                    "non-final part carries checksum " + Hex(checksum) + " instead of FFFFFFFFh",
                    at);
                // Only the body is added: a non-final part's header, with its FFFFFFFFh, stays out
                // of the module's sum.
                sum += SumOf(at + kHeaderSize, size);
                length += size;
                return true;
            }
            if (length != 0) {
                // A final part's size field counts the whole module. With 8000h bytes in earlier
                // pieces and a size of C000h, 4000h bytes plus the header are summed here. size <
                // length is tested first, so a difference that wrapped is not used.
                const std::uint64_t own = std::uint64_t{size} + kHeaderSize - length;
                if (size < length || !InBounds(rom_.size(), at, own)) {
                    Sum(name, false, "final part's size does not cover the pieces before it", at);
                    return false;
                }
                Sum(name, sum + SumOf(at, own) == 0, "final part checksum does not hold", at);
                sum = 0;
                length = 0;
                return true;
            }
            // An alias header has no body of its own to sum, so only the header counts.
            const std::uint64_t covered = (flags & kFlagAlias) != 0 ? kHeaderSize
                                                                    : std::uint64_t{size} + kHeaderSize;
            if (!InBounds(rom_.size(), at, covered)) {
                Sum(name, false, "body runs past the end of the ROM", at);
                return false;
            }
            Sum(name, SumOf(at, covered) == 0,
                (flags & kFlagAlias) != 0 ? "alias header checksum does not hold"
                                          : "module checksum does not hold",
                at);
            return true;
        });
        switch (end) {
            case RomChainEnd::kEnd:
                if (length != 0) Fail("main chain ends inside a multi-part module");
                break;
            case RomChainEnd::kOutside:
                Fail("main chain: a link leads outside the ROM");
                break;
            case RomChainEnd::kLoop:
                Fail("main chain: a link leads back to an earlier header");
                break;
            case RomChainEnd::kNoMemory:
                Fail("main chain not checked: out of memory");
                break;
            default:
                break;
        }
    }

    // The slot's sum covers the bytes that end at the slot's end; in the extended layout it was
    // taken before the data areas and NCB blocks were written, when they held the fill byte.
    void CheckSlot(const std::vector<Range>& fixedItems) {
        const std::uint32_t end = slot_ + kSlotSize;
        // The field counts in units of 8 bytes: 2000h stands for 10000h. Its largest value, FFFFh,
        // gives 7FFF8h, so the product fits 32 bits.
        const std::uint32_t covered = std::uint32_t{LoadLe16(rom_.data() + slot_ + kSlotCheckedLength)} * 8;
        const std::string place = "signature slot at " + Hex(slot_);
        // Tested first because end - covered would wrap below zero in the call that follows.
        if (covered > end) {
            Sum(place, false,
                "checked length " + Hex(covered) + " reaches below the start of the ROM");
            return;
        }
        Sum(place + " (" + Hex(covered) + " bytes)",
            SumWith(end - covered, covered, fixedItems, fill_) == 0,
            "checksum over " + Hex(covered) + " bytes does not hold");
    }

    // The boot region is the top of the ROM: an extended boot block, when its name is found at the
    // start, then the boot block up to the last byte. A region of 20000h in a ROM of 100000h
    // starts at E0000h; with an extended block of 8000h the boot block is 18000h bytes from
    // E8000h.
    void CheckBootRegion(const Layout& layout) {
        const std::uint32_t romSize = static_cast<std::uint32_t>(rom_.size());
        const std::uint32_t region = *layout.bootRegionSize;
        if (region > romSize || region < kBlockHeaderSize) {
            Fail("boot region size " + Hex(region) + " does not fit the ROM");
            return;
        }
        const std::uint32_t regionStart = romSize - region;
        std::uint32_t ebbSize = 0;
        if (std::memcmp(rom_.data() + regionStart, kEbbName, 8) == 0) {
            ebbSize = LoadLe32(rom_.data() + regionStart + kBlockSizeField);
            if (ebbSize > region) {
                Fail("extended boot block size " + Hex(ebbSize) + " exceeds the boot region");
                return;
            }
            CheckBlock("extended boot block", regionStart, ebbSize);
        }
        const std::uint32_t bootSize = region - ebbSize;
        const std::uint32_t bootStart = romSize - bootSize;

        // Blocks that start inside the boot block (BBFS) count as zeros in its sum.
        std::vector<Range> bbfs;
        for (const Range& item : layout.fixedItems) {
            if ((item.flags & kListFlagBlock) == 0) continue;
            // The same test as RomOnBlockListRecord uses: a block that starts exactly at bootStart
            // counts as NCB. It is added before its bounds are tested, since SumWith clips it.
            if (item.offset > bootStart) bbfs.push_back(item);
            const std::string name =
                std::string(item.offset > bootStart ? "BBFS block" : "NCB block") + " at " + Hex(item.offset);
            if (!InBounds(romSize, item.offset, item.size)) {
                Fail(name + ": lies outside the ROM");
                continue;
            }
            CheckBlock(name, item.offset, item.size);
        }
        Sum("boot block (" + Hex(bootSize) + " bytes)", SumWith(bootStart, bootSize, bbfs, 0) == 0,
            "checksum does not hold");
    }

    void CheckBlock(const std::string& name, std::uint32_t start, std::uint32_t size) {
        if (size < kBlockHeaderSize || !InBounds(rom_.size(), start, size)) {
            Fail(name + ": size " + Hex(size) + " does not hold a block");
            return;
        }
        const ByteSpan block = rom_.subspan(start, size);
        const std::string place = name + " at " + Hex(start);
        Sum(place + ", header", RomChecksum16(block.first(kBlockHeaderSize)) == 0,
            "header checksum does not hold");
        std::vector<std::uint8_t> copy(block.begin(), block.end());
        // The block sum holds with the header checksum read as zero, so the field is cleared in
        // the copy; the header sum above needs it in place.
        qm::StoreLe16(copy.data() + kBlockHeaderChecksum, 0);
        Sum(place + ", block", RomChecksum32(copy) == 0, "block checksum does not hold");

        RomChainWalk walk = RomChainWalk::InBlock(rom_, start, size);
        for (std::uint32_t entry = 0;; ++entry) {
            const auto link = walk.Next();
            if (!link) {
                if (walk.End() != RomChainEnd::kEnd) Fail(name + ": module chain leaves the block or loops");
                return;
            }
            const std::uint32_t at = *link - kHeaderLink - start;
            const std::uint8_t* header = block.data() + at;
            const std::uint64_t covered = (header[kHeaderFlags] & kFlagAlias) != 0
                                              ? kHeaderSize
                                              : std::uint64_t{LoadLe32(header)} + kHeaderSize;
            const std::string module = name + ", module " + std::to_string(entry) + " (type " +
                                       TypeHex(header[kHeaderType]) + ", header at " + Hex(start + at) + ")";
            if (!InBounds(size, at, covered)) {
                Sum(module, false, "body runs past the end of the block", start + at);
                return;
            }
            Sum(module, RomChecksum32(block.subspan(at, covered)) == 0, "checksum does not hold",
                start + at);
        }
    }

    ByteSpan rom_;
    RomCheckReport report_;
    std::uint32_t slot_ = 0;
    std::uint8_t fill_ = 0xFF;
};

}  // namespace

RomCheckReport RomCheckSums(std::span<const std::uint8_t> rom) { return Checker(rom).Run(); }
