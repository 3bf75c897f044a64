// The ROM layout over a caller's buffer: the signature scan, the module chain walk, reading a
// module body (joining the parts of a multi-part module), rounding, checksums and the
// build-record list. Every read is bounded by the buffer: a header, link or body that lies even
// partly outside it counts as outside, and a chain that comes back to a header it has already
// visited ends the walk.
#include <cstring>
#include <memory>
#include <new>
#include <vector>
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

// The stored bytes of one module: a view into the ROM, or into `joined` for a multi-part one.
struct ModuleBody {
    ByteSpan bytes;
    std::uint8_t flags = 0;
};

// Joins the pieces of the multi-part module whose first part's link field is at `first`. The
// final part (the first one on the chain without the part flag) gives the total size; every
// piece must lie inside the ROM and the pieces must not exceed that total.
std::optional<ModuleBody> JoinParts(ByteSpan rom, const ChainForm& form, std::uint32_t first,
                                    std::vector<std::uint8_t>* joined) {
    // First pass: find the final part and its total, so the work buffer holds the joined body.
    std::uint32_t final = first;
    {
        RomChainWalk walk(rom, first, form.bias, form.flat);
        walk.MarkVisited(first);
        while ((rom[final + kHeaderFlags - kHeaderLink] & kFlagPart) != 0) {
            const auto next = walk.Next();
            if (!next) return std::nullopt;
            final = *next;
        }
    }
    const std::uint32_t total = LoadLe32(rom.data() + final - kHeaderLink + kHeaderSizeField);
    // Every piece lies in the ROM, so no joined body is longer than it: a larger total is
    // refused before anything is allocated for it.
    if (total > rom.size()) return std::nullopt;
    const std::uint64_t capacity = std::uint64_t{kHeaderSize} + total + kRomBodySlack;
    if (capacity > 0xFFFFFFFFu) return std::nullopt;
    joined->assign(static_cast<std::size_t>(capacity), 0xFF);
    std::uint8_t* const work = joined->data();

    std::memcpy(work, rom.data() + first - kHeaderLink, kHeaderSize);
    std::uint32_t appended = 0;
    std::uint32_t part = first;
    RomChainWalk walk(rom, first, form.bias, form.flat);
    walk.MarkVisited(first);
    while (part != final) {
        const std::uint8_t* header = rom.data() + part - kHeaderLink;
        const std::uint32_t piece = LoadLe32(header + kHeaderSizeField);
        if (piece > total - appended || !InBounds(rom.size(), part + kLinkToBody, piece))
            return std::nullopt;
        std::memcpy(work + kHeaderSize + appended, header + kHeaderSize, piece);
        appended += piece;
        const auto next = walk.Next();
        if (!next) return std::nullopt;
        part = *next;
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
    std::vector<std::uint8_t> work;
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
    RomChainWalk walk(rom, std::uint64_t{form->signature} + kSignatureToFirstLink, form->bias,
                      form->flat);
    while (const auto link = walk.Next()) {
        if (!visit(*link)) return RomChainEnd::kStopped;
    }
    return walk.End();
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
    // The whole words in a loop of their own, with no test of the end inside it, so that the
    // compiler sums several at a time; then the partial word.
    const std::size_t whole = data.size() / 4 * 4;
    const std::uint8_t* const p = data.data();
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < whole; i += 4) sum += LoadLe32(p + i);
    std::uint32_t word = 0;
    for (std::size_t k = 0; whole + k < data.size(); ++k)
        word |= static_cast<std::uint32_t>(p[whole + k]) << (8 * k);
    return 0u - (sum + word);
}

std::span<const std::uint8_t> RomFindBuildRecord(const RomImage& image, std::uint8_t tag) {
    if (image.recordArea.empty()) return {};
    RomRecordReader reader(image.recordArea);
    while (reader.HasFrame()) {
        if (reader.Record()[kRecordTag] == tag) return reader.Record();
        if (!reader.Next()) break;
    }
    return {};
}

RomChainWalk::RomChainWalk(std::span<const std::uint8_t> rom, std::uint64_t firstLink,
                           std::uint32_t bias, bool flat)
    : rom_(rom), regionSize_(rom.size()), bias_(bias), flat_(flat), link_(firstLink) {}

RomChainWalk RomChainWalk::InBlock(std::span<const std::uint8_t> rom, std::uint32_t blockStart,
                                   std::uint32_t blockSize) {
    RomChainWalk walk(rom, std::uint64_t{blockStart} + kBlockFirstModule, 0, true);
    walk.block_ = true;
    walk.regionStart_ = blockStart;
    walk.regionSize_ = InBounds(rom.size(), blockStart, blockSize) ? blockSize : 0;
    return walk;
}

bool RomChainWalk::Ready() {
    if (!visited_.empty()) return true;
    try {
        visited_.resize(static_cast<std::size_t>(regionSize_ / kPageBytes + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::optional<bool> RomChainWalk::Mark(std::uint64_t linkOffset) {
    const std::uint64_t at = linkOffset - regionStart_;
    std::unique_ptr<Page>& page = visited_[static_cast<std::size_t>(at / kPageBytes)];
    if (page == nullptr) {
        try {
            page = std::make_unique<Page>();  // zeroed
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    const std::uint64_t bitIndex = at % kPageBytes;
    std::uint64_t& bits = (*page)[static_cast<std::size_t>(bitIndex / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (bitIndex % 64);
    if ((bits & bit) != 0) return false;
    bits |= bit;
    return true;
}

void RomChainWalk::MarkVisited(std::uint32_t linkOffset) {
    if (linkOffset >= regionStart_ && linkOffset - regionStart_ < regionSize_ && Ready())
        Mark(linkOffset);
}

std::optional<std::uint32_t> RomChainWalk::Next() {
    if (done_) return std::nullopt;
    const auto stop = [this](RomChainEnd why) -> std::optional<std::uint32_t> {
        done_ = true;
        end_ = why;
        return std::nullopt;
    };
    if (!InBounds(rom_.size(), link_, 4)) return stop(RomChainEnd::kOutside);
    const std::uint32_t value = LoadLe32(rom_.data() + link_);
    if (value == kEndOfChain) return stop(RomChainEnd::kEnd);
    const std::uint64_t target =
        block_ ? regionStart_ + value : LinkTarget(rom_.data() + link_, bias_, flat_ ? 1 : 0);
    if (target < regionStart_ || !RomHeaderFromLink(regionSize_, target - regionStart_))
        return stop(RomChainEnd::kOutside);
    if (!Ready()) return stop(RomChainEnd::kNoMemory);
    const std::optional<bool> first = Mark(target);
    if (!first) return stop(RomChainEnd::kNoMemory);
    if (!*first) return stop(RomChainEnd::kLoop);
    link_ = target;
    return static_cast<std::uint32_t>(target);
}

bool RomRecordReader::HasFrame() const { return InBounds(list_.size(), at_, kRecordPayload); }

bool RomRecordReader::Next() {
    if (!InBounds(list_.size(), at_, kRecordNext + 2)) return false;
    const std::size_t next = LoadLe16(list_.data() + at_ + kRecordNext);
    if (next <= at_) return false;
    at_ = next;
    return true;
}
