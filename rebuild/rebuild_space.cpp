#include "rebuild/rebuild_space.h"

#include <algorithm>
#include <cstring>

#include "rebuild/rebuild.h"
#include "rebuild/rebuild_image.h"

namespace {

using namespace rebuild_detail;

// A parse of `rom` as the current image for the life of the object; the image that was current
// before is current again afterwards.
class TrialImage {
public:
    explicit TrialImage(std::span<const std::uint8_t> rom) : previous_(RomGetCurrent()) {
        if (RomCreate() != rom_status::kOk) return;
        image_ = RomGetCurrent();
        if (RomParse(rom) != rom_status::kOk) return;
        parsed_ = true;
    }
    ~TrialImage() {
        if (image_ != nullptr) {
            RomSetCurrent(image_);
            RomClose();
        }
        RomSetCurrent(previous_);
    }
    TrialImage(const TrialImage&) = delete;
    TrialImage& operator=(const TrialImage&) = delete;

    RomImage* Get() const { return parsed_ ? image_ : nullptr; }

    // Rebuilds the image; true when the rebuild succeeded.
    bool Rebuild() {
        if (!parsed_) return false;
        image_->parsed = 1;
        image_->options &= ~1u;  // no stamp: the trial's clock does not matter
        return RomRebuild() == rom_status::kOk;
    }

private:
    RomImage* previous_;
    RomImage* image_ = nullptr;
    bool parsed_ = false;
};

// Gives module `index` a stored body of `size` bytes that the rebuild keeps as it is.
bool SetStoredBody(RomImage& image, std::uint16_t index, std::uint32_t size) {
    ModuleRecord& m = image.modules[index];
    if (size > 0xFFFFFFFFu - kRomBodySlack) return false;
    std::uint8_t* body = RomMemAlloc(size + kRomBodySlack, 0xFF);
    if (body == nullptr) return false;
    RomMemFree(m.data);
    m.data = body;
    m.dataCapacity = size + kRomBodySlack;
    m.compressRequest = 0;
    m.isCompressed = 0;
    m.streamSize = 0;
    m.rawSize = size;
    m.unpackedSize = size;
    m.header.size = size;
    m.header.size16 = RomSize16(size);
    m.header.flags = static_cast<std::uint8_t>(m.header.flags | rom_layout::kFlagStored);
    RomComputeSpace(index);
    return true;
}

std::optional<std::uint16_t> ModuleOfType(const RomImage& image, std::uint8_t type) {
    const std::uint16_t index = RomFindModuleIndex(&image, type, 0, 0);
    if (index == 0xFFFF || index >= image.moduleCount || image.modules[index].isAlias ||
        image.modules[index].partState != 0)
        return std::nullopt;
    return index;
}

// Whether a rebuild with module `type`'s body `size` bytes long succeeds; when it fails,
// `overflow` gets by how many bytes the placement missed.
bool FitsWith(std::span<const std::uint8_t> rom, std::uint8_t type, std::uint32_t size,
              std::uint32_t* overflow = nullptr) {
    TrialImage trial(rom);
    RomImage* image = trial.Get();
    if (image == nullptr) return false;
    const auto index = ModuleOfType(*image, type);
    if (!index || !SetStoredBody(*image, *index, size)) return false;
    image->overflowBytes = 0;
    if (trial.Rebuild()) return true;
    if (overflow != nullptr) *overflow = image->overflowBytes;
    return false;
}

int Bcd(std::uint8_t byte) {
    const int high = byte >> 4, low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

}  // namespace

std::optional<std::uint32_t> RebuildLargestBody(std::span<const std::uint8_t> rom,
                                                std::uint8_t type) {
    // Bodies are placed in whole 32-bit words, so the answer is a multiple of 4 (counted in
    // words below); a larger body never fits where a smaller one did not. A body of the whole
    // ROM misses by about the bytes too many, which gives a first guess; two rebuilds confirm
    // it (the one that fits also shows that an empty body fits), and a search between the
    // bounds found settles any other case. Each trial parses and rebuilds the whole ROM, so
    // there are as few as the answer allows: three in the usual case.
    std::uint32_t low = 0, high = static_cast<std::uint32_t>(rom.size() / 4);
    std::uint32_t overflow = 0;
    if (FitsWith(rom, type, high * 4, &overflow)) return high * 4;
    if (high == 0) return std::nullopt;  // not even an empty body fits
    --high;
    bool emptyFits = false;
    if (overflow != 0 && overflow / 4 <= high + 1) {
        const std::uint32_t guess = high + 1 - (overflow + 3) / 4;
        if (FitsWith(rom, type, guess * 4)) {
            if (guess == high || !FitsWith(rom, type, (guess + 1) * 4)) return guess * 4;
            low = guess + 1;
            emptyFits = true;
        } else {
            high = guess == 0 ? 0 : guess - 1;
        }
    }
    // No module of the type, an image that does not parse or rebuild: nothing fits at all.
    if (!emptyFits && !FitsWith(rom, type, 0)) return std::nullopt;
    while (low < high) {
        const std::uint32_t middle = low + (high - low + 1) / 2;
        if (FitsWith(rom, type, middle * 4))
            low = middle;
        else
            high = middle - 1;
    }
    return low * 4;
}

std::optional<RebuildStamp> RebuildReadStamp(const RomImage& image) {
    const auto date = TopOffset(image, image.bcdDateOffset, 4);
    const auto time = TopOffset(image, image.bcdTimeOffset, 3);
    const auto text = TopOffset(image, kStampTextOffset, kStampTextLength);
    if (!date || !time || !text || image.romData == nullptr) return std::nullopt;
    const std::uint8_t* d = image.romData + *date;
    const std::uint8_t* t = image.romData + *time;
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

std::optional<std::uint32_t> RebuildFreeBytes(const RomImage& image, std::uint8_t type) {
    if (image.romData == nullptr) return std::nullopt;
    const std::uint16_t index = RomFindModuleIndex(&image, type, 0, 0);
    if (index >= std::min<std::size_t>(image.moduleCount, kRomMaxModules)) return std::nullopt;
    const std::uint32_t stored = image.modules[index].header.size;
    const auto largest =
        RebuildLargestBody(std::span<const std::uint8_t>(image.romData, image.romSize), type);
    if (!largest || *largest < stored) return std::nullopt;
    return *largest - stored;
}
