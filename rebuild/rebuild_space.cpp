#include "rebuild/rebuild_space.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;

// A parse of `rom`, kept for the trials. A rebuild writes the new ROM from the image's tables,
// module bodies and boot block copy into a buffer of its own and never reads the old ROM bytes,
// so the parse lets go of them: every trial's copy is a megabyte smaller.
class ParsedRom {
public:
    explicit ParsedRom(std::span<const std::uint8_t> rom) : image_(RomCreate()) {
        if (image_ == nullptr) return;
        parsed_ = RomParse(*image_, rom) == rom_status::kOk;
        LetGoOfBytes();
    }
    // The same from an image that is a parse of its own bytes: a copy of it stands for the
    // parse, which is not made again.
    explicit ParsedRom(const RomImage& parsed) {
        parsed_ = parsed.parsed == 1 && RomCopyImage(parsed, &image_) == rom_status::kOk;
        if (parsed_) LetGoOfBytes();
    }
    // The same, with no copy of the ROM bytes made: they are set aside while the rest is copied.
    explicit ParsedRom(RomImage& parsed) {
        parsed_ = parsed.parsed == 1 && RomCopyImageWithoutBytes(parsed, &image_) == rom_status::kOk;
    }

    const RomImage* Get() const { return parsed_ ? image_.get() : nullptr; }

private:
    void LetGoOfBytes() {
        std::vector<std::uint8_t>().swap(image_->romData);  // the buffer goes, not only the bytes
        image_->signature = nullptr;
    }

    RomImageHandle image_;
    bool parsed_ = false;
};

std::optional<std::uint16_t> ModuleOfType(const RomImage& image, std::uint8_t type) {
    const std::uint16_t index = RomFindModuleIndex(&image, type, 0, 0);
    if (index == 0xFFFF || index >= image.moduleCount || image.modules[index].isAlias ||
        image.modules[index].partState != 0)
        return std::nullopt;
    return index;
}

// The trial rebuilds of one parsed image: each starts from a fresh copy of it (a rebuild changes
// the image it works on), with module `type`'s body replaced by a stored one of the size tried.
// The blocks that are as large as the ROM, the new image's and the trial body's, are kept from
// one trial to the next, so that only the first trial starts on fresh memory.
class Trials {
public:
    // `scratch`, when not empty, is a block the first trial writes its new image into instead
    // of a fresh one (its bytes are overwritten).
    Trials(const RomImage& parsed, std::uint8_t type, std::vector<std::uint8_t> scratch)
        : parsed_(parsed), type_(type) {
        context_.spare = std::move(scratch);
    }

    // Whether a rebuild with the module's body `size` bytes long succeeds; when it fails,
    // `overflow` gets by how many bytes the placement missed (0 when it does not say).
    bool FitsWith(std::uint32_t size, std::uint32_t& overflow) {
        overflow = 0;
        RomImageHandle trial;
        if (RomCopyImage(parsed_, &trial) != rom_status::kOk) return false;
        RomImage& image = *trial;
        const auto index = ModuleOfType(image, type_);
        if (!index || !SetStoredBody(image, *index, size)) return false;
        image.overflowBytes = 0;
        image.parsed = 1;
        image.options &= ~1u;  // no stamp: the trial's clock does not matter
        const std::uint8_t* const body = image.modules[*index].data.data();
        const bool fits = RomRebuild(image, context_) == rom_status::kOk;
        // A body the trial made is taken back for the next trial when the module still holds it.
        if (!context_.blankBody && *index < image.modules.size() &&
            image.modules[*index].data.data() == body)
            body_ = std::move(image.modules[*index].data);
        else
            body_ = {};
        if (fits) {
            context_.spare = std::move(image.romData);
            return true;
        }
        overflow = image.overflowBytes;
        // A miss says by how much the module that failed missed; the modules the rebuild had not
        // placed yet when it stopped need their room too, and so does the build-record module,
        // which is written once every other module is placed (the parse counts it as placed).
        if (overflow != 0) {
            std::uint64_t unplaced = overflow;
            std::uint64_t records = 0;
            bool placing = image.modules[*index].placed != 1;
            const std::size_t count = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
            for (std::size_t i = 0; i < count; ++i) {
                const ModuleRecord& m = image.modules[i];
                if (m.isAlias != 0 || i == *index) continue;
                if (m.header.type == rom_layout::kTypeBuildRecords) {
                    records += m.space;
                    continue;
                }
                if (m.placed != 1) {
                    unplaced += m.space;
                    placing = true;
                }
            }
            if (placing) unplaced += records;
            overflow = static_cast<std::uint32_t>(std::min<std::uint64_t>(unplaced, 0xFFFFFFFFu));
        }
        return false;
    }

private:
    // Gives module `index` a stored body of `size` bytes of 0xFF that the rebuild keeps as it is.
    bool SetStoredBody(RomImage& image, std::uint16_t index, std::uint32_t size) {
        ModuleRecord& m = image.modules[index];
        if (size > 0xFFFFFFFFu - kRomBodySlack) return false;
        if (m.header.type == kTypeDescriptors) {
            // The rebuild patches a type-15h body: it gets one of its own, 0xFF but for what
            // the last trial's patch left (filled again).
            body_.assign(std::size_t{size} + kRomBodySlack, 0xFF);
            m.data = std::move(body_);
            context_.blankBody.reset();
        } else {
            // Any other body is only written: the rebuild writes its 0xFF bytes itself, and
            // the record holds none.
            std::vector<std::uint8_t>().swap(m.data);
            context_.blankBody = index;
        }
        m.compressRequest = 0;
        m.isCompressed = 0;
        m.streamSize = 0;
        m.rawSize = size;
        m.unpackedSize = size;
        m.header.size = size;
        m.header.size16 = RomSize16(size);
        m.header.flags = static_cast<std::uint8_t>(m.header.flags | rom_layout::kFlagStored);
        RomComputeSpace(image, index);
        return true;
    }

    const RomImage& parsed_;
    const std::uint8_t type_;
    RebuildContext context_;
    std::vector<std::uint8_t> body_;
};

int Bcd(std::uint8_t byte) {
    const int high = byte >> 4, low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

}  // namespace

namespace {

std::optional<std::uint32_t> LargestBody(const ParsedRom& parsed, std::uint32_t romSize,
                                         std::uint8_t type,
                                         std::vector<std::uint8_t> scratch = {}) {
    // Bodies are placed in whole 32-bit words, so the answer is a multiple of 4 and the search
    // counts words; a larger body never fits where a smaller one did not. Each trial rebuilds
    // the whole ROM, so the trials are steered by what each one shows: a body that misses by N
    // bytes (with the room of the modules left unplaced) is tried next N bytes shorter, a body
    // that fits is tried one word longer, then two, four and so on. Every trial narrows the
    // bounds the guesses stay inside, and should the guesses stop helping, the rest is halved.
    // A body of the whole ROM comes first: it fits only when everything does. On the sample
    // ROM three trials settle it: the whole ROM, the fit and one word more.
    if (parsed.Get() == nullptr) return std::nullopt;
    Trials trials(*parsed.Get(), type, std::move(scratch));
    constexpr int kMaxGuesses = 16;
    std::uint32_t high = romSize / 4;  // nothing longer fits
    std::optional<std::uint32_t> low;                                 // the longest fit seen
    std::optional<std::uint32_t> next = high;
    std::uint32_t step = 1;
    for (int tried = 0;; ++tried) {
        if (low && *low >= high) return *low * 4;
        const std::uint32_t floor = low ? *low + 1 : 0;
        std::uint32_t size = floor + (high - floor + 1) / 2;
        if (next && tried < kMaxGuesses) size = std::clamp(*next, floor, high);
        next.reset();
        std::uint32_t overflow = 0;
        if (trials.FitsWith(size * 4, overflow)) {
            low = size;
            next = size + std::min(step, high - size);
            step = std::min(step, 0x40000000u) * 2;
            continue;
        }
        // No module of the type, or an image that does not rebuild: nothing fits at all.
        if (size == floor) return low ? std::optional<std::uint32_t>(*low * 4) : std::nullopt;
        high = size - 1;
        step = 1;
        if (overflow != 0) next = size - std::min(size, (overflow + 3) / 4);
    }
}

}  // namespace

std::optional<std::uint32_t> RebuildLargestBody(std::span<const std::uint8_t> rom,
                                                std::uint8_t type) {
    if (rom.size() > 0xFFFFFFFFu) return std::nullopt;
    return LargestBody(ParsedRom(rom), static_cast<std::uint32_t>(rom.size()), type);
}

std::optional<RebuildStamp> RebuildReadStamp(const RomImage& image) {
    const auto date = TopOffset(image, image.bcdDateOffset, 4);
    const auto time = TopOffset(image, image.bcdTimeOffset, 3);
    const auto text = TopOffset(image, kStampTextOffset, kStampTextLength);
    if (!date || !time || !text || image.romData.empty()) return std::nullopt;
    const std::uint8_t* d = image.romData.data() + *date;
    const std::uint8_t* t = image.romData.data() + *time;
    const int century = Bcd(d[0]), year = Bcd(d[1]);
    RebuildStamp stamp;
    stamp.time.year = century < 0 || year < 0 ? -1 : century * 100 + year;
    stamp.time.month = Bcd(d[2]);
    stamp.time.day = Bcd(d[3]);
    stamp.time.hour = Bcd(t[0]);
    stamp.time.minute = Bcd(t[1]);
    stamp.time.second = Bcd(t[2]);
    const platform::LocalDateTime& s = stamp.time;
    if (s.year < 0 || s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour < 0 ||
        s.hour > 23 || s.minute < 0 || s.minute > 59 || s.second < 0 || s.second > 59)
        return std::nullopt;
    for (std::uint32_t i = 0; i < kStampTextLength; ++i) {
        const char c = static_cast<char>(image.romData[*text + i]);
        stamp.text += c >= 0x20 && c < 0x7F ? c : '.';
    }
    return stamp;
}

namespace {

// RebuildFreeBytes of `image`, whose trials start from copies of `parsed` (a copy of it).
std::optional<std::uint32_t> FreeBytes(const RomImage& image, const ParsedRom& parsed,
                                       std::uint8_t type,
                                       std::vector<std::uint8_t> scratch = {}) {
    const std::uint16_t index = RomFindModuleIndex(&image, type, 0, 0);
    if (index >= std::min<std::size_t>(image.moduleCount, kRomMaxModules)) return std::nullopt;
    const std::uint32_t stored = image.modules[index].header.size;
    const auto largest = LargestBody(parsed, image.romSize, type, std::move(scratch));
    if (!largest || *largest < stored) return std::nullopt;
    return *largest - stored;
}

}  // namespace

std::optional<std::uint32_t> RebuildFreeBytes(const RomImage& image, std::uint8_t type) {
    if (image.romData.empty()) return std::nullopt;
    return FreeBytes(image, ParsedRom(image), type);
}

std::optional<std::uint32_t> RebuildFreeBytes(RomImage& image, std::uint8_t type) {
    if (image.romData.empty()) return std::nullopt;
    return FreeBytes(image, ParsedRom(image), type);
}

std::optional<std::uint32_t> RebuildFreeBytesSpendingBytes(RomImage& image, std::uint8_t type) {
    if (image.romData.empty()) return std::nullopt;
    // The trials never read the image's bytes (as above, their copy goes without them), so the
    // block the bytes lie in serves as the first trial's new image.
    std::vector<std::uint8_t> scratch = std::move(image.romData);
    image.romData = {};
    image.signature = nullptr;
    return FreeBytes(image, ParsedRom(image), type, std::move(scratch));
}
