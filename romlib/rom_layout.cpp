// The ROM layout over a caller's buffer: the signature scan, the module chain walk, reading a
// module body (joining the parts of a multi-part module), rounding, checksums and the
// build-record list. Every read is bounded by the buffer: a header, link or body that lies even
// partly outside it counts as outside, and a chain that comes back to a header it has already
// visited ends the walk.
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "common/bytes.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "romlib/romlib.h"

namespace {

using namespace rom_layout;
using qm::ByteSpan;
using qm::InBounds;
using qm::LoadLe16;
using qm::LoadLe32;

// Offset of the signature text (slot byte 10) inside rom, if any.
std::optional<std::uint32_t> SignatureOffset(ByteSpan rom) {
    const std::uint8_t* signature = RomFindSignature(rom);
    if (signature == nullptr) return std::nullopt;
    return static_cast<std::uint32_t>(signature - rom.data());
}

// Follows one module chain through a buffer. Each link is checked before it is used: the
// header it points at must lie wholly inside the buffer and must not have been reached before.
class ChainWalker {
public:
    ChainWalker(ByteSpan rom, std::uint32_t bias, bool flat) : rom_(rom), bias_(bias), flat_(flat) {}

    // False when the visited set cannot be allocated.
    bool Ready() {
        if (!visited_) visited_.reset(new (std::nothrow) std::uint8_t[rom_.size() / 8 + 1]());
        return visited_ != nullptr;
    }

    // Follows the link at `link`: stores the next header's link field offset in *target and
    // returns nothing, or returns why the chain ends here.
    std::optional<RomChainEnd> Enter(const std::uint8_t* link, std::uint32_t* target) {
        if (LoadLe32(link) == kEndOfChain) return RomChainEnd::kEnd;
        const std::uint32_t next = RomNextModuleOffset(link, bias_, flat_ ? 1 : 0);
        if (!RomHeaderFromLink(rom_.size(), next)) return RomChainEnd::kOutside;
        if (!Mark(next)) return RomChainEnd::kLoop;
        *target = next;
        return std::nullopt;
    }

    // Marks a header inside the buffer as reached; false when it already was.
    bool Mark(std::uint32_t linkOffset) {
        std::uint8_t& bits = visited_[linkOffset / 8];
        const auto bit = static_cast<std::uint8_t>(1u << (linkOffset % 8));
        if ((bits & bit) != 0) return false;
        bits = static_cast<std::uint8_t>(bits | bit);
        return true;
    }

private:
    ByteSpan rom_;
    std::uint32_t bias_;
    bool flat_;
    std::unique_ptr<std::uint8_t[]> visited_;
};

// The walk's link form and bias, taken from the slot the signature text lies in.
struct ChainForm {
    std::uint32_t signature;  // offset of the signature text
    std::uint32_t bias;
    bool flat;
};

std::optional<ChainForm> FindChainForm(ByteSpan rom) {
    const auto signature = SignatureOffset(rom);
    if (!signature) return std::nullopt;
    const std::uint8_t slotFlags = rom[*signature - kSlotSignature + kSlotFlags];
    ChainForm form{*signature, 0, (slotFlags & kSlotFlagFlatLinks) != 0};
    if (!form.flat) {
        // The walk sees the buffer's last byte at 0xFFFFF, whatever the image's addressBias.
        form.bias = (0x100000u - static_cast<std::uint32_t>(rom.size())) % 0x100000u;
    }
    return form;
}

std::uint32_t LinkTarget(const std::uint8_t* link, std::uint32_t bias, std::uint8_t flat) {
    if (flat != 0) return LoadLe32(link);
    return static_cast<std::uint32_t>(LoadLe16(link) + 16u * LoadLe16(link + 2) - bias);
}

// Link field offset of the module RomFindModule describes.
std::optional<std::uint32_t> FindModuleOffset(ByteSpan rom, std::uint8_t mode, std::uint8_t key,
                                              std::uint8_t instance) {
    if (mode > 1) return std::nullopt;
    std::optional<std::uint32_t> found;
    std::uint8_t position = 0;
    std::uint8_t instanceCount = 0;
    std::uint32_t partCount = 0;
    std::uint32_t firstPart = 0;
    RomWalkChain(rom, [&](std::uint32_t link) {
        const std::uint8_t type = rom[link - kHeaderLink + kHeaderType];
        const std::uint8_t flags = rom[link - kHeaderLink + kHeaderFlags];
        if (mode == 1) {
            if (position == key) found = link;
        } else if (type == key && (flags & kFlagAlias) == 0) {
            if ((flags & kFlagPart) != 0) {
                if (partCount == 0) firstPart = link;
                ++partCount;
            } else {
                if (instanceCount == instance) found = partCount != 0 ? firstPart : link;
                ++instanceCount;
                partCount = 0;
                firstPart = 0;
            }
        }
        ++position;
        return !found;
    });
    return found;
}

struct MemFreeDeleter {
    void operator()(std::uint8_t* block) const { RomMemFree(block); }
};
using WorkBuffer = std::unique_ptr<std::uint8_t[], MemFreeDeleter>;

// The stored bytes of one module: a view into the ROM, or into `joined` for a multi-part one.
struct ModuleBody {
    ByteSpan bytes;
    std::uint8_t flags = 0;
};

// Joins the pieces of the multi-part module whose first part's link field is at `first`. The
// final part (the first one on the chain without the part flag) gives the total size; every
// piece must lie inside the ROM and the pieces must not exceed that total.
std::optional<ModuleBody> JoinParts(ByteSpan rom, const ChainForm& form, std::uint32_t first,
                                    WorkBuffer* joined) {
    // First pass: find the final part and its total, so the work buffer holds the joined body.
    std::uint32_t final = first;
    {
        ChainWalker walker(rom, form.bias, form.flat);
        if (!walker.Ready()) return std::nullopt;
        walker.Mark(first);
        while ((rom[final + kHeaderFlags - kHeaderLink] & kFlagPart) != 0) {
            if (walker.Enter(rom.data() + final, &final)) return std::nullopt;
        }
    }
    const std::uint32_t total = LoadLe32(rom.data() + final - kHeaderLink + kHeaderSizeField);
    // Every piece lies in the ROM, so no joined body is longer than it: a larger total is
    // refused before anything is allocated for it.
    if (total > rom.size()) return std::nullopt;
    const std::uint64_t capacity = std::uint64_t{kHeaderSize} + total + kRomBodySlack;
    if (capacity > 0xFFFFFFFFu) return std::nullopt;
    std::uint8_t* work = RomMemAlloc(static_cast<std::uint32_t>(capacity), 0xFF);
    if (work == nullptr) return std::nullopt;
    joined->reset(work);

    std::memcpy(work, rom.data() + first - kHeaderLink, kHeaderSize);
    std::uint32_t appended = 0;
    std::uint32_t part = first;
    ChainWalker walker(rom, form.bias, form.flat);
    if (!walker.Ready()) return std::nullopt;
    walker.Mark(first);
    while (part != final) {
        const std::uint8_t* header = rom.data() + part - kHeaderLink;
        const std::uint32_t piece = LoadLe32(header + kHeaderSizeField);
        if (piece > total - appended || !InBounds(rom.size(), part + kLinkToBody, piece))
            return std::nullopt;
        std::memcpy(work + kHeaderSize + appended, header + kHeaderSize, piece);
        appended += piece;
        if (walker.Enter(rom.data() + part, &part)) return std::nullopt;
    }
    const std::uint32_t rest = total - appended;
    if (!InBounds(rom.size(), final + kLinkToBody, rest)) return std::nullopt;
    std::memcpy(work + kHeaderSize + appended, rom.data() + final + kLinkToBody, rest);

    ModuleBody body;
    body.bytes = ByteSpan(work + kHeaderSize, total);
    body.flags = rom[first + kHeaderFlags - kHeaderLink];
    return body;
}

}  // namespace

const std::uint8_t* RomFindSignature(std::span<const std::uint8_t> rom) {
    if (rom.size() <= kSlotSize) return nullptr;
    // The last 32-byte slot of the buffer is never looked at.
    for (std::size_t slot = 0; slot < rom.size() - kSlotSize; slot += kSlotSize) {
        if (std::memcmp(rom.data() + slot + kSlotSignature, kSignatureText, kSignatureLength) == 0)
            return rom.data() + slot + kSlotSignature;
    }
    return nullptr;
}

std::uint32_t RomFirstModuleOffset(const std::uint8_t* signature, std::uint32_t bias,
                                   std::uint8_t flat) {
    return LinkTarget(signature + kSignatureToFirstLink, bias, flat);
}

std::uint32_t RomNextModuleOffset(const std::uint8_t* link, std::uint32_t bias,
                                  std::uint8_t flat) {
    return LinkTarget(link, bias, flat);
}

const std::uint8_t* RomFindModule(std::span<const std::uint8_t> rom, std::uint8_t mode,
                                  std::uint8_t key, std::uint8_t instance) {
    const auto found = FindModuleOffset(rom, mode, key, instance);
    return found ? rom.data() + *found : nullptr;
}

std::uint32_t RomReadModule(std::span<const std::uint8_t> rom, std::span<std::uint8_t> out,
                            std::uint8_t mode, std::uint8_t key, std::uint8_t instance) {
    const auto found = FindModuleOffset(rom, mode, key, instance);
    if (!found) return 0;
    const auto form = FindChainForm(rom);
    if (!form) return 0;

    const std::uint8_t* header = rom.data() + *found - kHeaderLink;
    WorkBuffer work;
    ModuleBody body;
    if ((header[kHeaderFlags] & kFlagPart) != 0) {
        const auto parts = JoinParts(rom, *form, *found, &work);
        if (!parts) return 0;
        body = *parts;
    } else {
        const std::uint32_t size = LoadLe32(header + kHeaderSizeField);
        if (!InBounds(rom.size(), *found + kLinkToBody, size)) return 0;
        body.bytes = rom.subspan(*found + kLinkToBody, size);
        body.flags = header[kHeaderFlags];
    }

    if ((body.flags & kFlagStored) != 0) {
        if (body.bytes.size() > out.size()) return 0;
        std::memcpy(out.data(), body.bytes.data(), body.bytes.size());
        return static_cast<std::uint32_t>(body.bytes.size());
    }
    // A compressed body: the stream header's expanded size must fit out.
    const auto expanded = qm::ReadLe32(body.bytes, 4);
    if (body.bytes.size() < lzh::kHeaderSize || !expanded || *expanded > out.size()) return 0;
    return lzh::LzhDecompress(out.first(*expanded), body.bytes);
}

RomChainEnd RomWalkChain(std::span<const std::uint8_t> rom,
                         const std::function<bool(std::uint32_t linkOffset)>& visit) {
    const auto form = FindChainForm(rom);
    if (!form) return RomChainEnd::kNoSignature;
    ChainWalker walker(rom, form->bias, form->flat);
    if (!walker.Ready()) return RomChainEnd::kNoMemory;
    std::uint32_t link = 0;
    auto end = walker.Enter(rom.data() + form->signature + kSignatureToFirstLink, &link);
    while (!end) {
        if (!visit(link)) return RomChainEnd::kStopped;
        end = walker.Enter(rom.data() + link, &link);
    }
    return *end;
}

std::uint16_t RomSize16(std::uint32_t size) {
    return size <= 0x10000u ? static_cast<std::uint16_t>(size) : std::uint16_t{0xFFFF};
}

std::optional<std::uint32_t> RomTopOffset(std::uint32_t romSize, std::uint32_t offset,
                                          std::uint32_t count) {
    const std::int64_t at = std::int64_t{romSize} - kTopSize + offset;
    if (at < 0 || !InBounds(romSize, static_cast<std::uint64_t>(at), count)) return std::nullopt;
    return static_cast<std::uint32_t>(at);
}

std::optional<std::uint32_t> RomHeaderFromLink(std::uint64_t size, std::uint64_t linkOffset) {
    if (linkOffset < kHeaderLink || !InBounds(size, linkOffset - kHeaderLink, kHeaderSize))
        return std::nullopt;
    return static_cast<std::uint32_t>(linkOffset - kHeaderLink);
}

std::uint32_t RomRoundUp4(std::uint32_t n) { return (n + 3u) & ~3u; }

std::uint32_t RomRoundUp16(std::uint32_t n) { return (n + 15u) & ~15u; }

// A trailing partial word counts with its missing high bytes as zero.
std::uint16_t RomChecksum16(std::span<const std::uint8_t> data) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        const std::uint16_t word = i + 1 < data.size() ? LoadLe16(data.data() + i) : data[i];
        sum = static_cast<std::uint16_t>(sum + word);
    }
    return static_cast<std::uint16_t>(0u - sum);
}

std::uint32_t RomChecksum32(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        if (i + 4 <= data.size()) {
            word = LoadLe32(data.data() + i);
        } else {
            for (std::size_t k = 0; i + k < data.size(); ++k)
                word |= static_cast<std::uint32_t>(data[i + k]) << (8 * k);
        }
        sum += word;
    }
    return 0u - sum;
}

std::span<const std::uint8_t> RomFindBuildRecord(std::uint8_t tag) {
    const RomImage* image = RomGetCurrent();
    if (image == nullptr || image->recordArea == nullptr || image->recordAreaSize == 0) return {};
    const ByteSpan area(image->recordArea, image->recordAreaSize);
    std::size_t offset = 0;
    // Each record's next offset must move forward, so the walk ends.
    while (InBounds(area.size(), offset, kRecordPayload)) {
        if (area[offset + kRecordTag] == tag) return area.subspan(offset);
        const std::size_t next = LoadLe16(area.data() + offset + kRecordNext);
        if (next <= offset || next >= area.size()) break;
        offset = next;
    }
    return {};
}
