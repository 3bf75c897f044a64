// The layout is written out here on purpose: this file includes nothing of the ROM library, the
// codec or the shared byte helpers.
#include "tests/support/layout_checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace qmtest {

namespace {

// Module header: size u32 at 0, checksum u32 at 4, link u32 at 8 (a link points here), size16
// u16 at 12, type at 14, flags at 15, ids at 16 and 18; the body follows at 20.
constexpr std::uint32_t kModuleHeader = 20;
// Subtracted from a link's target to reach the start of the header, so a target below 8 cannot be
// valid.
constexpr std::uint32_t kLinkAt = 8;
constexpr std::uint8_t kFlagAliasHeader = 0x40;
constexpr std::uint8_t kFlagPartHeader = 0x20;
constexpr std::uint8_t kFlagStoredBody = 0x80;
// A link with this value ends a chain.
constexpr std::uint32_t kNoLink = 0xFFFFFFFF;
// Signature slot: 32 bytes on a multiple of 32, "ZOQBIOSC" at 10, checked length u16 at 22,
// checksum u32 at 24, first link at 28.
constexpr std::uint32_t kSlot = 32;
// Block header: name at 0, header size u16 at 8, header sum u16 at 10, block size u32 at 12,
// block sum u32 at 16, first module (block-relative link) at 20.
constexpr std::uint32_t kBlockHead = 24;

// Reads little-endian byte by byte, so neither alignment nor the host's byte order matters. There
// is no bounds check: callers test the range with Inside first.
std::uint32_t U32(const Bytes& b, std::uint64_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const Bytes& b, std::uint64_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Written with a subtraction so that at + count cannot overflow. An empty range at the very end
// counts as inside.
bool Inside(std::uint64_t size, std::uint64_t at, std::uint64_t count) {
    return at <= size && count <= size - at;
}
// Up4 gives 12 for 10, Up16 gives 32 for 20.
std::uint32_t Up4(std::uint32_t n) { return (n + 3u) & ~3u; }
std::uint32_t Up16(std::uint32_t n) { return (n + 15u) & ~15u; }

std::string Hex(std::uint64_t v) {
    // Room for the prefix, 16 hex digits and the terminator, 19 characters in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// 32-bit word sum of [at, at + count), a trailing partial word padded with zeros.
std::uint32_t Words(const Bytes& b, std::uint64_t at, std::uint64_t count) {
    // Unsigned, so the sum wraps modulo 2^32; a range that carries its checksum sums to 0. The
    // bytes 01 00 00 00 02 00 give 1 + 2 = 3.
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < count; i += 4) {
        std::uint32_t word = 0;
        for (std::uint64_t k = 0; k < 4 && i + k < count; ++k)
            word |= static_cast<std::uint32_t>(b[at + i + k]) << (8 * k);
        sum += word;
    }
    return sum;
}

// A range of file offsets; end is the first byte after it.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// The build records the checks need.
struct Records {
    // Set once a record module inside the ROM was found, even if its list later turns out to be
    // broken.
    bool found = false;
    // Optional, so that a record that is absent can be told from a stored 0.
    std::optional<std::uint8_t> slotFlags;  // tag 0x10, entry byte 1
    std::optional<std::uint32_t> region;    // tag 0x30: boot region size
    std::optional<std::uint32_t> pad;       // tag 0x30: padding below it
    bool ncbArea = false;                   // tag 0x21
    // Alignment 0 marks a module at a fixed address; otherwise the entry asks for an alignment.
    struct Listed {
        std::uint8_t index;
        std::uint8_t alignment;
        std::uint32_t address;
    };
    std::vector<Listed> listed;  // tag 0x40
    // Flag bit 0x02 marks an NCB or BBFS block with a header of its own; entries without it are
    // plain data areas.
    struct Fixed {
        std::uint8_t flags;
        std::uint32_t offset;
        std::uint32_t size;
    };
    std::vector<Fixed> fixed;  // tag 0x50
    bool hasBlockList = false;
};

// Checks one ROM image from its bytes alone. The signature slot is found first, because it gives
// the link form, the fill byte and the first link. The main chain is walked next, and the build
// records are read from a module on it. Slot fields, slot place, slot sum and boot region are then
// compared with what the records say. Failures are collected as text, so one broken rule does not
// hide the others.
class Check {
public:
    // Only a reference is kept, so the bytes must outlive this object.
    explicit Check(const Bytes& rom) : rom_(rom), size_(rom.size()) {}

    LayoutReport Run() {
        if (!FindSlot()) return std::move(report_);
        // Byte 4 of the slot holds the complement of the fill byte: 0x00 there means fill 0xFF.
        fill_ = static_cast<std::uint8_t>(~rom_[slot_ + 4]);
        flat_ = (rom_[slot_ + 6] & 0x01) != 0;
        // Segmented links see the ROM's last byte at 0xFFFFF; addresses of the module area do
        // so only for a ROM of at most 1 MiB.
        linkBias_ = (0x100000u - static_cast<std::uint32_t>(size_)) % 0x100000u;
        // A 256 KiB ROM has both biases at 0xC0000. For 1.5 MiB, 0x100000 - 0x180000 wraps to
        // 0xFFF80000, so linkBias_ is 0x80000 while bias_ is 0.
        bias_ = size_ <= 0x100000 ? linkBias_ : 0;
        // Must run before ReadRecords, which searches the headers collected here.
        WalkChain();
        ReadRecords();
        // The remaining checks compare against the records and have nothing to go by without them.
        if (!records_.found) return std::move(report_);
        // Set before CheckSlotSum, which picks its range by it.
        report_.extendedLayout = Extended();
        CheckSlotFields();
        CheckSlotPlace();
        CheckSlotSum();
        CheckBootRegion();
        // Moves the report out, so Run is good for one call per object.
        return std::move(report_);
    }

private:
    void Fail(const std::string& line) { report_.failures.push_back(line); }

    bool FindSlot() {
        // The size test comes first because size_ - kSlot would wrap for a smaller ROM.
        for (std::uint64_t at = 0; size_ > kSlot && at < size_ - kSlot; at += kSlot) {
            if (std::memcmp(rom_.data() + at + 10, "ZOQBIOSC", 8) == 0) {
                slot_ = static_cast<std::uint32_t>(at);
                report_.slotOffset = slot_;
                return true;
            }
        }
        Fail("no signature slot");
        return false;
    }

    // The file offset a main-chain link names.
    std::uint64_t Target(std::uint32_t link) const {
        if (flat_) return link;
        const std::uint32_t segmented = (link & 0xFFFFu) + 16u * (link >> 16);
        // For a 256 KiB ROM, link 0xE0000008 is 0xE0000 + 8 = 0xE0008, less 0xC0000 is 0x20008, so
        // the header starts at 0x20000. An address below the bias wraps to a huge offset, which
        // the range test in WalkChain refuses.
        return static_cast<std::uint32_t>(segmented - linkBias_);
    }

    // Follows the links from the slot, records each header in chain_ and checks its sum. It stops
    // at the first link or size that cannot be followed; a wrong sum is noted and the walk goes
    // on.
    void WalkChain() {
        std::set<std::uint64_t> seen;
        std::uint32_t link = U32(rom_, slot_ + 28);
        std::uint32_t partSum = 0;
        std::uint64_t partBytes = 0;
        while (link != kNoLink) {
            const std::uint64_t field = Target(link);
            // The first test keeps field - kLinkAt from wrapping in the second.
            if (field < kLinkAt || !Inside(size_, field - kLinkAt, kModuleHeader)) {
                Fail("main chain: link " + Hex(link) + " leads outside the ROM");
                return;
            }
            // Remembering the targets ends a chain that loops, which would otherwise never reach
            // kNoLink.
            if (!seen.insert(field).second) {
                Fail("main chain: link " + Hex(link) + " leads back to an earlier header");
                return;
            }
            const std::uint64_t h = field - kLinkAt;
            chain_.push_back(h);
            const std::uint32_t size = U32(rom_, h);
            const std::uint8_t flags = rom_[h + 15];
            const std::string name = "main chain header at " + Hex(h);
            ++report_.sumsChecked;
            if ((flags & kFlagPartHeader) != 0) {
                if (!Inside(size_, h + kModuleHeader, size)) {
                    Fail(name + ": part body leaves the ROM");
                    return;
                }
                // A part has no checksum of its own. Its body is added to partSum and settled by
                // the final part.
                if (U32(rom_, h + 4) != 0xFFFFFFFFu) Fail(name + ": part checksum is not 0xFFFFFFFF");
                partSum += Words(rom_, h + kModuleHeader, size);
                partBytes += size;
            } else if (partBytes != 0) {
                // The final header's size covers the whole module, so its own body is what the
                // parts leave over: parts of 0x100 and 0x80 with a final size of 0x200 leave 0x80.
                // The size comparison comes first to keep the subtraction from wrapping.
                if (size < partBytes || !Inside(size_, h, kModuleHeader + size - partBytes)) {
                    Fail(name + ": final part does not cover its pieces");
                    return;
                }
                if (partSum + Words(rom_, h, kModuleHeader + size - partBytes) != 0)
                    Fail(name + ": final part sum is not zero");
                // Cleared so that the next multi-part module starts from nothing.
                partSum = 0;
                partBytes = 0;
            } else {
                // An alias header has no body behind it whatever its size field says, so only its
                // 20 bytes are summed.
                const std::uint64_t covered =
                    (flags & kFlagAliasHeader) != 0 ? kModuleHeader : std::uint64_t{kModuleHeader} + size;
                if (!Inside(size_, h, covered)) {
                    Fail(name + ": body leaves the ROM");
                    return;
                }
                if (Words(rom_, h, covered) != 0) Fail(name + ": module sum is not zero");
            }
            link = U32(rom_, h + kLinkAt);
        }
        if (partBytes != 0) Fail("main chain ends inside a multi-part module");
    }

    // The build records from the stored build-record module (type 0x80) on the main chain.
    void ReadRecords() {
        // The first type 0x80 header that is neither an alias nor a part is used; later ones are
        // not looked at.
        for (const std::uint64_t h : chain_) {
            if (rom_[h + 14] != 0x80 || (rom_[h + 15] & (kFlagAliasHeader | kFlagPartHeader)) != 0)
                continue;
            // The records can be read in place only if the body is stored as it is.
            if ((rom_[h + 15] & kFlagStoredBody) == 0) {
                Fail("build-record module is not stored");
                return;
            }
            ParseRecords(h + kModuleHeader, U32(rom_, h));
            return;
        }
        Fail("no build-record module on the main chain");
    }

    // Each record starts with the next offset as u16, then one byte each for tag, entry size and
    // entry count; the entries follow at 5. Offsets count from the start of the body.
    void ParseRecords(std::uint64_t body, std::uint32_t length) {
        if (!Inside(size_, body, length)) {
            Fail("build-record module leaves the ROM");
            return;
        }
        records_.found = true;
        std::uint64_t at = 0;
        // The second condition keeps the 5-byte head inside the list; the guard limits the walk to
        // 64 records.
        for (int guard = 0; guard < 64 && at + 5 <= length; ++guard) {
            const std::uint64_t r = body + at;
            const std::uint8_t tag = rom_[r + 2];
            const std::uint8_t entrySize = rom_[r + 3];
            const std::uint8_t count = rom_[r + 4];
            const std::uint64_t entries = r + 5;
            // Checked before an entry is read. Two listed modules need 5 + 6 * 2 = 17 bytes.
            if (at + 5 + std::uint64_t{entrySize} * count > length) {
                Fail("build record " + Hex(tag) + " runs past its list");
                return;
            }
            // A record with another entry size or count is passed over, so its optional stays
            // empty and the checks that need it report that or skip.
            if (tag == 0x10 && entrySize == 2 && count == 1) records_.slotFlags = rom_[entries + 1];
            if (tag == 0x30 && entrySize == 8 && count == 1) {
                records_.region = U32(rom_, entries);
                records_.pad = U32(rom_, entries + 4);
            }
            if (tag == 0x21) records_.ncbArea = true;
            if (tag == 0x40 && entrySize == 6) {
                for (std::uint8_t e = 0; e < count; ++e) {
                    const std::uint64_t p = entries + 6u * e;
                    records_.listed.push_back({rom_[p], rom_[p + 1], U32(rom_, p + 2)});
                }
            }
            if (tag == 0x50 && entrySize == 10) {
                // An empty list counts as no list, in line with the slot flag compared in
                // CheckSlotFields.
                records_.hasBlockList = count != 0;
                for (std::uint8_t e = 0; e < count; ++e) {
                    const std::uint64_t p = entries + 10u * e;
                    // Flags are at 0, the offset at 2 and the size at 6; byte 1 is not read.
                    records_.fixed.push_back({rom_[p], U32(rom_, p + 2), U32(rom_, p + 6)});
                }
            }
            const std::uint16_t next = U16(rom_, r);
            if (next == 0xFFFF) return;
            // An offset that stays put or goes back would make the walk repeat itself.
            if (next <= at) {
                Fail("build record " + Hex(tag) + ": next offset does not move forward");
                return;
            }
            at = next;
        }
    }

    bool HasFixedModule() const {
        return std::any_of(records_.listed.begin(), records_.listed.end(),
                           [](const Records::Listed& l) { return l.alignment == 0; });
    }

    // The long step table runs for fixed modules, a declared NCB area, or blocks and areas
    // besides the extended boot block: each of these leaves its build record.
    bool Extended() const { return HasFixedModule() || records_.ncbArea || records_.hasBlockList; }

    void CheckSlotFields() {
        const std::uint8_t flags = rom_[slot_ + 6];
        if (rom_[slot_ + 8] != 0x08 || rom_[slot_ + 9] != 0x0A ||
            std::memcmp(rom_.data() + slot_ + 18, "0800", 4) != 0)
            Fail("signature slot: fixed bytes 8, 9 and 18 to 21 are wrong");
        if (((flags & 0x02) != 0) != records_.hasBlockList)
            Fail("signature slot: flag bit 1 does not match the block list record");
        // Compared as a whole byte, and only when a layout record was read.
        if (records_.slotFlags && *records_.slotFlags != flags)
            Fail("signature slot flags " + Hex(flags) + " differ from the layout record's " +
                 Hex(*records_.slotFlags));
    }

    // End of the module area as a file offset: just below the padding and the boot region; with
    // segmented links the area ends inside the first megabyte.
    std::optional<std::uint64_t> ModuleAreaEnd() const {
        if (!records_.region || !records_.pad) return std::nullopt;
        const std::uint64_t below = std::uint64_t{*records_.region} + *records_.pad;
        if (flat_) {
            // Without this test size_ - below would wrap.
            if (below > size_) return std::nullopt;
            return size_ - below;
        }
        // Counts down from the top of the first megabyte. A region of 0x10000 without padding
        // gives 0xF0000, and in a 256 KiB ROM that less the bias is offset 0x30000.
        const std::uint32_t address = (0u - static_cast<std::uint32_t>(below)) & 0xFFFFFu;
        if (address < bias_) return std::nullopt;
        return address - bias_;
    }

    // What lies fixed in the module area: the first 8 bytes, data areas, NCB blocks below the
    // boot block, and the room of each fixed module (its headers rounded to 16 below its body,
    // the whole rounded to 16).
    std::vector<Span> FixedItems() const {
        std::vector<Span> items;
        // If the boot block size is unknown this is the end of the ROM, so no entry inside the ROM
        // is taken for a BBFS block.
        const std::uint64_t bootStart = size_ - BootBlockSize().value_or(0);
        for (const Records::Fixed& f : records_.fixed) {
            if ((f.flags & 0x02) != 0 && f.offset > bootStart) continue;  // BBFS, in the boot block
            items.push_back({f.offset, std::uint64_t{f.offset} + f.size});
        }
        for (const Records::Listed& l : records_.listed) {
            if (l.alignment != 0) continue;
            // The record names the body, not the header. A value at or above the ROM size is a
            // memory address and loses the bias: 0xF0000 becomes 0x30000 in a 256 KiB ROM. A
            // smaller value is already a file offset.
            const std::uint64_t body = l.address >= size_ ? l.address - (flat_ ? 0 : bias_) : l.address;
            if (body < kModuleHeader || !Inside(size_, body - kModuleHeader, kModuleHeader)) continue;
            const std::uint64_t header = body - kModuleHeader;
            std::uint32_t aliases = 0;
            const auto at = std::find(chain_.begin(), chain_.end(), header);
            // The aliases of a module follow it directly in the chain, so counting stops at the
            // first header that is not one.
            for (auto next = at == chain_.end() ? at : at + 1;
                 next != chain_.end() && (rom_[*next + 15] & kFlagAliasHeader) != 0; ++next)
                ++aliases;
            const std::uint32_t headers = Up16(kModuleHeader * (aliases + 1));
            // With a 100-byte body and no alias the headers take 32 and the room is 132 rounded up
            // to 144.
            const std::uint32_t room = Up16(headers + Up4(U32(rom_, header)));
            // Signed, because a body near the start of the file can put the headers below offset
            // 0.
            const std::int64_t start = std::int64_t{Up16(static_cast<std::uint32_t>(body))} - headers;
            const std::int64_t lowest = static_cast<std::int64_t>(body) - kModuleHeader * (aliases + 1);
            // For a body that is not on 16, rounding can place start above the lowest header. Body
            // 0x1001 gives start 0xFF0 but header 0xFED, so the lower one is taken.
            const std::int64_t from = std::max<std::int64_t>(0, std::min(start, lowest));
            items.push_back({static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(start) + room});
        }
        // The first 8 bytes stay reserved unless an item already begins there.
        if (std::none_of(items.begin(), items.end(), [](const Span& s) { return s.start == 0; }))
            items.push_back({0, 8});
        // CheckSlotPlace takes neighbours in this list as the two sides of a gap, so it must be in
        // order of start.
        std::stable_sort(items.begin(), items.end(),
                         [](const Span& a, const Span& b) { return a.start < b.start; });
        return items;
    }

    void CheckSlotPlace() {
        const auto end = ModuleAreaEnd();
        if (!end) {
            Fail("build records give no module area: slot place not checked");
            return;
        }
        const std::vector<Span> items = FixedItems();
        // The gaps between the items, highest first: the slot takes the top 32-byte place of
        // the first one that has room.
        for (std::size_t k = items.size(); k-- > 0;) {
            const std::uint64_t from = items[k].end;
            // Above the highest item the gap runs up to the end of the module area.
            const std::uint64_t to = k + 1 < items.size() ? items[k + 1].start : *end;
            // Overlapping items give an end below the start; adding on this side avoids a wrapped
            // subtraction.
            if (to < from + kSlot) continue;
            // Rounding down can leave the gap again. From 0x104 to 0x130 there is room for 32
            // bytes, but the place becomes 0x100, so this gap is passed over.
            const std::uint64_t place = (to - kSlot) & ~std::uint64_t{kSlot - 1};
            if (place < from) continue;
            report_.expectedSlotOffset = static_cast<std::uint32_t>(place);
            if (place != slot_)
                Fail("signature slot at " + Hex(slot_) + " where it must lie at " + Hex(place));
            return;
        }
        Fail("no gap of the module area holds the signature slot");
    }

    void CheckSlotSum() {
        const std::uint64_t end = std::uint64_t{slot_} + kSlot;
        // In the extended layout the sum runs from the start of the file to the end of the slot.
        std::uint64_t length = end;
        if (!report_.extendedLayout) {
            if (chain_.empty()) {
                Fail("empty main chain: slot range not checked");
                return;
            }
            // In the simple layout the range starts at the last chain header, rounded down to 8
            // because the length is kept in units of 8.
            const std::uint64_t last = chain_.back() & ~std::uint64_t{7};
            if (last > end) {
                Fail("last header of the main chain lies above the slot");
                return;
            }
            length = end - last;
        }
        // The length field has 16 bits. 0x80000 bytes would be 0x10000 units, so from there on it
        // holds 0xFFFF, which covers 0x7FFF8 bytes.
        const std::uint16_t units = length < 0x80000 ? static_cast<std::uint16_t>(length / 8) : 0xFFFF;
        const std::uint16_t stored = U16(rom_, slot_ + 22);
        ++report_.sumsChecked;
        if (stored != units)
            Fail("signature slot covers " + Hex(stored) + " units of 8 bytes where it must cover " +
                 Hex(units));
        const std::uint64_t covered = std::uint64_t{units} * 8;
        if (covered > end) {
            Fail("signature slot range reaches below the ROM");
            return;
        }
        // In the extended layout the areas and NCB blocks are written after this sum.
        Bytes copy(rom_.begin() + static_cast<std::ptrdiff_t>(end - covered),
                   rom_.begin() + static_cast<std::ptrdiff_t>(end));
        if (report_.extendedLayout) {
            for (const Records::Fixed& f : records_.fixed) {
                // Each area is clipped to the summed range; one that lies wholly outside gives lo
                // >= hi and changes nothing.
                const std::uint64_t lo = std::max<std::uint64_t>(f.offset, end - covered);
                const std::uint64_t hi = std::min<std::uint64_t>(std::uint64_t{f.offset} + f.size, end);
                for (std::uint64_t i = lo; i < hi; ++i) copy[i - (end - covered)] = fill_;
            }
        }
        if (Words(copy, 0, copy.size()) != 0) Fail("signature slot sum is not zero");
    }

    // Empty when the region is not known or does not fit, 0 when the region does not begin with an
    // extended boot block.
    std::optional<std::uint32_t> EbbSize() const {
        // The minimum of one block header keeps the reads of name and size inside the ROM.
        if (!records_.region || *records_.region > size_ || *records_.region < kBlockHead)
            return std::nullopt;
        const std::uint64_t start = size_ - *records_.region;
        if (std::memcmp(rom_.data() + start, "ZOQEBBLK", 8) != 0) return 0;
        return U32(rom_, start + 12);
    }

    std::optional<std::uint32_t> BootBlockSize() const {
        const auto ebb = EbbSize();
        // A filled ebb implies that region is filled, so it can be dereferenced here.
        if (!ebb || *ebb > *records_.region) return std::nullopt;
        return *records_.region - *ebb;
    }

    void CheckBootRegion() {
        const auto ebb = EbbSize();
        const auto boot = BootBlockSize();
        if (!ebb || !boot) {
            Fail("boot region does not fit the ROM: boot block not checked");
            return;
        }
        if (*ebb != 0) CheckBlock("extended boot block", size_ - *records_.region, *ebb, "ZOQEBBLK");
        const std::uint64_t bootStart = size_ - *boot;
        // A copy, because BBFS blocks are blanked in it before summing while the ROM itself stays
        // as it is.
        Bytes copy(rom_.begin() + static_cast<std::ptrdiff_t>(bootStart), rom_.end());
        for (const Records::Fixed& f : records_.fixed) {
            if ((f.flags & 0x02) == 0) continue;
            // The extended boot block comes first in the region and the boot block ends the ROM,
            // so a block above bootStart lies inside the boot block.
            const bool bbfs = f.offset > bootStart;
            CheckBlock(std::string(bbfs ? "BBFS" : "NCB") + " block at " + Hex(f.offset), f.offset,
                       f.size, "ZOQNCBLK");
            // The boot block's sum was taken while its BBFS block still held zeros.
            if (!bbfs || !Inside(size_, f.offset, f.size)) continue;
            std::fill(copy.begin() + static_cast<std::ptrdiff_t>(f.offset - bootStart),
                      copy.begin() + static_cast<std::ptrdiff_t>(f.offset - bootStart + f.size), 0);
        }
        ++report_.sumsChecked;
        if (Words(copy, 0, copy.size()) != 0) Fail("boot block sum is not zero");
    }

    // Checks the header, both sums and the module chain of one block. Links in this chain count
    // from the start of the block, not of the ROM.
    void CheckBlock(const std::string& name, std::uint64_t start, std::uint32_t size, const char* magic) {
        if (size < kBlockHead || !Inside(size_, start, size)) {
            Fail(name + ": does not fit the ROM");
            return;
        }
        if (std::memcmp(rom_.data() + start, magic, 8) != 0 || U16(rom_, start + 8) != kBlockHead ||
            U32(rom_, start + 12) != size)
            Fail(name + ": header name, header size or block size is wrong");
        // One for the header sum and one for the block sum.
        report_.sumsChecked += 2;
        std::uint16_t half = 0;
        // The cast keeps the sum at 16 bits; with the stored header sum included it has to come
        // out as 0.
        for (std::uint32_t i = 0; i < kBlockHead; i += 2) half = static_cast<std::uint16_t>(half + U16(rom_, start + i));
        if (half != 0) Fail(name + ": header sum is not zero");
        // The block sum holds for a header sum field of 0. That field is the upper half of the
        // word at 8, so its value shifted by 16 is taken off again.
        if (Words(rom_, start, size) - (std::uint32_t{U16(rom_, start + 10)} << 16) != 0) Fail(name + ": block sum is not zero");

        std::uint32_t link = U32(rom_, start + 20);
        for (std::uint32_t n = 0; link != kNoLink; ++n) {
            // A block of this size cannot hold more than size / 20 headers, so a higher count
            // means a loop and no set of visited headers is needed.
            if (n > size / kModuleHeader || link < kLinkAt || !Inside(size, link - kLinkAt, kModuleHeader)) {
                Fail(name + ": module chain leaves the block or loops");
                return;
            }
            const std::uint64_t h = start + link - kLinkAt;
            // As on the main chain, an alias is summed over its header only.
            const std::uint64_t covered = (rom_[h + 15] & kFlagAliasHeader) != 0
                                              ? kModuleHeader
                                              : std::uint64_t{kModuleHeader} + U32(rom_, h);
            ++report_.sumsChecked;
            if (!Inside(size, link - kLinkAt, covered)) {
                Fail(name + ": module at " + Hex(h) + " leaves the block");
                return;
            }
            if (Words(rom_, h, covered) != 0) Fail(name + ": module at " + Hex(h) + " sum is not zero");
            link = U32(rom_, h + kLinkAt);
        }
    }

    const Bytes& rom_;
    const std::uint64_t size_;
    LayoutReport report_;
    std::uint32_t slot_ = 0;
    std::uint8_t fill_ = 0xFF;
    bool flat_ = false;
    std::uint32_t linkBias_ = 0;
    std::uint32_t bias_ = 0;
    std::vector<std::uint64_t> chain_;  // header offsets in chain order
    Records records_;
};

}  // namespace

// Each call builds a new Check, so nothing carries over from one ROM to the next.
LayoutReport CheckLayout(const Bytes& rom) { return Check(rom).Run(); }

}  // namespace qmtest
