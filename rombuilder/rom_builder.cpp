// The layout knowledge here is written out on purpose, independent of the ROM library.
#include "rombuilder/rom_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/bytes.h"

namespace qmtest {

namespace {

constexpr std::uint32_t kHeader = 20;      // module header bytes
constexpr std::uint32_t kLinkField = 8;    // link field inside the header
constexpr std::uint32_t kBlockHeader = 24;

std::string Hex(std::uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

std::uint32_t Align16(std::uint32_t n) { return (n + 15u) & ~15u; }
std::uint32_t Align4(std::uint32_t n) { return (n + 3u) & ~3u; }

// Sum of the little-endian u32 words of bytes, a trailing partial word padded with zeros.
std::uint32_t WordSum(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4 && i + k < count; ++k)
            word |= static_cast<std::uint32_t>(bytes[i + k]) << (8 * k);
        sum += word;
    }
    return sum;
}

std::uint16_t HalfSum(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i + 1 < count; i += 2)
        sum = static_cast<std::uint16_t>(sum + qm::LoadLe16(bytes + i));
    return sum;
}

// The image under construction, with a record of what each byte range holds so overlapping
// structures in a description are caught.
class Canvas {
public:
    Canvas(std::uint32_t size, std::uint8_t fill) : bytes_(size, fill) {}

    std::uint8_t* Claim(std::uint64_t offset, std::uint64_t count, const std::string& what) {
        if (!qm::InBounds(bytes_.size(), offset, count))
            throw std::runtime_error(what + " at " + Hex(offset) + " (+" + Hex(count) +
                                     ") lies outside the ROM");
        for (const auto& r : ranges_) {
            if (offset < r.end && r.start < offset + count)
                throw std::runtime_error(what + " at " + Hex(offset) + " overlaps " + r.what);
        }
        if (count != 0) ranges_.push_back({offset, offset + count, what});
        return bytes_.data() + offset;
    }
    std::uint8_t* Raw(std::uint64_t offset, std::uint64_t count, const std::string& what) {
        if (!qm::InBounds(bytes_.size(), offset, count))
            throw std::runtime_error(what + " at " + Hex(offset) + " lies outside the ROM");
        return bytes_.data() + offset;
    }
    Bytes& bytes() { return bytes_; }

private:
    struct Range {
        std::uint64_t start, end;
        std::string what;
    };
    Bytes bytes_;
    std::vector<Range> ranges_;
};

std::uint32_t SizeField(const ModuleSpec& m) {
    return m.size.value_or(static_cast<std::uint32_t>(m.body.size()));
}
std::uint16_t Size16Field(const ModuleSpec& m) {
    if (m.size16) return *m.size16;
    const std::uint32_t size = SizeField(m);
    return size <= 0x10000 ? static_cast<std::uint16_t>(size) : 0xFFFF;
}

// Writes header (link set later) and body of `m` with its header at `header`; its aliases go
// 20, 40 ... bytes below. Returns the link field offsets: module first, then aliases.
std::vector<std::uint32_t> WriteModule(Canvas& canvas, const ModuleSpec& m, std::uint64_t header,
                                       const std::string& what) {
    const std::uint64_t aliasBytes = std::uint64_t{kHeader} * m.aliases.size();
    if (header < aliasBytes) throw std::runtime_error(what + ": alias headers below offset 0");
    std::uint8_t* h = canvas.Claim(header - aliasBytes, aliasBytes + kHeader + m.body.size(), what);
    h += aliasBytes;
    qm::StoreLe32(h + 0, SizeField(m));
    qm::StoreLe32(h + 4, 0);
    qm::StoreLe32(h + 8, kEnd);
    qm::StoreLe16(h + 12, Size16Field(m));
    h[14] = m.type;
    h[15] = m.flags;
    qm::StoreLe16(h + 16, m.idA);
    qm::StoreLe16(h + 18, m.idB);
    if (!m.body.empty()) std::memcpy(h + kHeader, m.body.data(), m.body.size());

    std::vector<std::uint32_t> links{static_cast<std::uint32_t>(header + kLinkField)};
    for (std::size_t i = 0; i < m.aliases.size(); ++i) {
        std::uint8_t* a = h - kHeader * (i + 1);
        std::memcpy(a, h, kHeader);  // size, size16 and flags from the module
        a[14] = m.aliases[i].type;
        a[15] = static_cast<std::uint8_t>(m.flags | kAlias);
        qm::StoreLe16(a + 16, m.aliases[i].idA);
        qm::StoreLe16(a + 18, m.aliases[i].idB);
        links.push_back(static_cast<std::uint32_t>(header - kHeader * (i + 1) + kLinkField));
    }
    return links;
}

// Module checksums as the rebuild writes them. `base` is where link offsets count from (0 for
// the main chain, the block start for a block); `partSum` carries the pieces of a multi-part
// module into its final part.
void WriteChecksums(Bytes& rom, std::uint32_t base, const ModuleSpec& m,
                    const std::vector<std::uint32_t>& links, std::uint32_t* partSum) {
    std::uint8_t* h = rom.data() + base + links[0] - kLinkField;
    if (m.checksum) {
        qm::StoreLe32(h + 4, *m.checksum);
    } else if (m.flags & kPart) {
        qm::StoreLe32(h + 4, kEnd);
        *partSum += WordSum(h + kHeader, m.body.size());
    } else {
        qm::StoreLe32(h + 4, 0);
        const std::uint32_t sum = *partSum + WordSum(h, kHeader + m.body.size());
        qm::StoreLe32(h + 4, 0u - sum);
        *partSum = 0;
    }
    if (!(m.flags & kPart)) *partSum = 0;
    for (std::size_t i = 1; i < links.size(); ++i) {
        std::uint8_t* a = rom.data() + base + links[i] - kLinkField;
        qm::StoreLe32(a + 4, 0);
        qm::StoreLe32(a + 4, 0u - WordSum(a, kHeader));
    }
}

}  // namespace

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

RomBuilder::RomBuilder(std::uint32_t romSize, std::uint8_t fill) : romSize_(romSize), fill_(fill) {}

void RomBuilder::SetSlot(const SlotSpec& slot) { slot_ = slot; }
void RomBuilder::SetBias(std::uint32_t bias) { bias_ = bias; }

std::size_t RomBuilder::AddModule(const ModuleSpec& module) {
    modules_.push_back(module);
    return modules_.size() - 1;
}

std::size_t RomBuilder::AddMultiPart(const ModuleSpec& module, const std::vector<Bytes>& pieces,
                                     std::optional<std::uint32_t> total) {
    if (pieces.size() < 2) throw std::runtime_error("a multi-part module needs two pieces");
    const std::size_t first = modules_.size();
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        ModuleSpec part = module;
        part.flags = static_cast<std::uint8_t>(module.flags | kPart);
        part.body = pieces[i];
        part.size = static_cast<std::uint32_t>(pieces[i].size());
        part.size16 = 0xFFFF;
        part.checksum.reset();
        part.aliases.clear();
        part.link.reset();
        if (i != 0) part.at.reset();
        modules_.push_back(part);
        sum += static_cast<std::uint32_t>(pieces[i].size());
    }
    ModuleSpec last = module;
    last.flags = static_cast<std::uint8_t>(module.flags & ~kPart);
    last.body = pieces.back();
    last.size = total.value_or(sum + static_cast<std::uint32_t>(pieces.back().size()));
    last.at.reset();
    modules_.push_back(last);
    return first;
}

std::size_t RomBuilder::AddBlock(const BlockSpec& block) {
    blocks_.push_back(block);
    return blocks_.size() - 1;
}

void RomBuilder::Put(std::uint32_t offset, const Bytes& bytes) { patches_.push_back({offset, bytes}); }

void RomBuilder::PutLe16(std::uint32_t offset, std::uint16_t value) {
    Bytes b(2);
    qm::StoreLe16(b.data(), value);
    Put(offset, b);
}

void RomBuilder::PutLe32(std::uint32_t offset, std::uint32_t value) {
    Bytes b(4);
    qm::StoreLe32(b.data(), value);
    Put(offset, b);
}

void RomBuilder::Fill(std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
    Put(offset, Bytes(count, value));
}

std::uint32_t RomBuilder::EncodeLink(std::uint32_t target, bool flat, std::uint32_t bias) {
    if (flat) return target;
    // Real-mode segment:offset of the linear address; segments on 64 KiB boundaries, like
    // 0xE000:0x0008, as far as they reach.
    const std::uint64_t address = std::uint64_t{target} + bias;
    std::uint32_t segment;
    if (address < 0x100000) {
        segment = static_cast<std::uint32_t>((address >> 4) & 0xF000);
    } else if (address <= 0xFFFF0 + 0xFFFF) {
        segment = 0xFFFF;
    } else {
        throw std::runtime_error("link target " + Hex(target) + " has no segmented form");
    }
    const auto offset = static_cast<std::uint32_t>(address - std::uint64_t{segment} * 16);
    return offset | (segment << 16);
}

BuiltRom RomBuilder::Build() const {
    if (!slot_) throw std::runtime_error("no signature slot described");
    Canvas canvas(romSize_, fill_);
    BuiltRom out;
    const SlotSpec& slot = *slot_;
    const bool flat = (slot.flags & kSlotFlat) != 0;
    out.bias = bias_.value_or((0x100000u - romSize_) % 0x100000u);
    out.slotOffset = slot.offset;
    out.signatureOffset = slot.offset + 10;

    // Blocks first: their fill must not cover anything else, and their modules lie inside them.
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const BlockSpec& block = blocks_[b];
        const std::string what = "block " + std::to_string(b);
        std::uint8_t* start = canvas.Raw(block.offset, block.size, what);
        if (block.size < kBlockHeader) throw std::runtime_error(what + " smaller than its header");
        if (block.fill) std::memset(start, *block.fill, block.size);
        std::uint8_t* header = canvas.Claim(block.offset, kBlockHeader, what + " header");
        std::memset(header, 0, 8);
        std::memcpy(header, block.name.data(), std::min<std::size_t>(block.name.size(), 8));
        qm::StoreLe16(header + 8, kBlockHeader);
        qm::StoreLe16(header + 10, 0);
        qm::StoreLe32(header + 12, block.size);
        qm::StoreLe32(header + 16, 0);

        BuiltBlock built{block.offset, {}};
        std::vector<std::vector<std::uint32_t>> links;  // block-relative
        std::uint64_t cursor = kBlockHeader;
        for (std::size_t i = 0; i < block.modules.size(); ++i) {
            const ModuleSpec& m = block.modules[i];
            const std::uint64_t aliasBytes = std::uint64_t{kHeader} * m.aliases.size();
            const std::uint64_t at = m.at ? *m.at : cursor + aliasBytes;
            if (at + kHeader + m.body.size() > block.size)
                throw std::runtime_error(what + " module " + std::to_string(i) + " outside the block");
            auto l = WriteModule(canvas, m, block.offset + at,
                                 what + " module " + std::to_string(i));
            for (auto& v : l) v -= block.offset;
            links.push_back(l);
            built.linkOffsets.push_back(l[0]);
            cursor = std::max<std::uint64_t>(cursor, Align4(static_cast<std::uint32_t>(
                                                         at + kHeader + m.body.size())));
        }
        // The block's own chain: each module, then its aliases, then the next module.
        std::vector<std::pair<std::uint32_t, const ModuleSpec*>> chain;
        for (std::size_t i = 0; i < links.size(); ++i)
            for (std::size_t k = 0; k < links[i].size(); ++k)
                chain.push_back({links[i][k], k == 0 ? &block.modules[i] : nullptr});
        qm::StoreLe32(header + 20, block.firstModule.value_or(chain.empty() ? kEnd : chain[0].first));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const std::uint32_t next = i + 1 < chain.size() ? chain[i + 1].first : kEnd;
            const std::uint32_t value =
                chain[i].second && chain[i].second->link ? *chain[i].second->link : next;
            qm::StoreLe32(canvas.bytes().data() + block.offset + chain[i].first, value);
        }
        std::uint32_t partSum = 0;
        for (std::size_t i = 0; i < links.size(); ++i)
            WriteChecksums(canvas.bytes(), block.offset, block.modules[i], links[i], &partSum);
        if (block.checksums) {
            qm::StoreLe32(start + 16, 0u - WordSum(start, block.size));
            qm::StoreLe16(start + 10, static_cast<std::uint16_t>(0u - HalfSum(start, kBlockHeader)));
        }
        out.blocks.push_back(built);
    }

    // The signature slot.
    std::uint8_t* s = canvas.Claim(slot.offset, 32, "signature slot");
    std::memcpy(s, slot.head.data(), 4);
    s[4] = slot.fillComplement.value_or(static_cast<std::uint8_t>(~fill_));
    s[5] = slot.layoutMode;
    s[6] = slot.flags;
    s[7] = slot.byte7;
    if (slot.fixedTexts) {
        s[8] = 0x08;
        s[9] = 0x0A;
        std::memcpy(s + 18, "0800", 4);
    }
    std::memset(s + 10, 0, 8);
    std::memcpy(s + 10, slot.signature.data(), std::min<std::size_t>(slot.signature.size(), 8));
    qm::StoreLe16(s + 22, slot.checkedLength);
    qm::StoreLe32(s + 24, slot.checksum);

    // Main chain modules: placed where asked, or packed downward from the slot.
    std::uint64_t cursor = slot.offset;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const ModuleSpec& m = modules_[i];
        const std::uint64_t aliasBytes = std::uint64_t{kHeader} * m.aliases.size();
        std::uint64_t header;
        if (m.at) {
            header = *m.at;
        } else {
            const std::uint64_t need = Align16(static_cast<std::uint32_t>(
                aliasBytes + kHeader + m.body.size()));
            if (need > cursor)
                throw std::runtime_error("module " + std::to_string(i) + " does not fit below " +
                                         Hex(cursor));
            cursor -= need;
            header = cursor + aliasBytes;
        }
        auto links = WriteModule(canvas, m, header, "module " + std::to_string(i));
        out.linkOffsets.push_back(links[0]);
        out.aliasLinkOffsets.emplace_back(links.begin() + 1, links.end());
    }

    // Chain order: slot -> entry 0 -> its aliases -> entry 1 ...
    Bytes& rom = canvas.bytes();
    std::vector<std::pair<std::uint32_t, const ModuleSpec*>> chain;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        chain.push_back({out.linkOffsets[i], &modules_[i]});
        for (std::uint32_t a : out.aliasLinkOffsets[i]) chain.push_back({a, nullptr});
    }
    const std::uint32_t first =
        slot.firstLink.value_or(chain.empty() ? kEnd : EncodeLink(chain[0].first, flat, out.bias));
    qm::StoreLe32(s + 28, first);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        std::uint32_t value =
            i + 1 < chain.size() ? EncodeLink(chain[i + 1].first, flat, out.bias) : kEnd;
        if (chain[i].second && chain[i].second->link) value = *chain[i].second->link;
        qm::StoreLe32(rom.data() + chain[i].first, value);
    }
    std::uint32_t partSum = 0;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        std::vector<std::uint32_t> links{out.linkOffsets[i]};
        links.insert(links.end(), out.aliasLinkOffsets[i].begin(), out.aliasLinkOffsets[i].end());
        WriteChecksums(rom, 0, modules_[i], links, &partSum);
    }

    for (const Patch& p : patches_) {
        std::uint8_t* dst = canvas.Raw(p.offset, p.bytes.size(), "raw bytes");
        if (!p.bytes.empty()) std::memcpy(dst, p.bytes.data(), p.bytes.size());
    }
    out.bytes = std::move(canvas.bytes());
    return out;
}

}  // namespace qmtest
