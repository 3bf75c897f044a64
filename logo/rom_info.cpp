#include "logo/rom_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "grfx/grfx.h"
#include "lzh/lzh.h"

namespace {

constexpr std::uint32_t kExpandSpare = 50;  // zero bytes behind an expanded body


bool HasText(const std::uint8_t* body, std::uint32_t size, std::uint32_t offset,
             const char* text) {
    const std::size_t n = std::strlen(text);
    return qm::InBounds(size, offset, n) && std::memcmp(body + offset, text, n) == 0;
}


// The counters the table operations keep beside the entries. A failed insert may leave one
// raised; a replacement that gives up puts them back as they were.
struct TableCounters {
    std::uint8_t fixed, aligned, alignedInBlock;
    explicit TableCounters(const RomImage& image)
        : fixed(image.fixedModuleCount),
          aligned(image.alignedModuleCount),
          alignedInBlock(image.alignedBlockModuleCount) {}
    void Restore(RomImage& image) const {
        image.fixedModuleCount = fixed;
        image.alignedModuleCount = aligned;
        image.alignedBlockModuleCount = alignedInBlock;
        RomUpdateLayoutFlag(image);
    }
};

// Of the `wanted` bytes of the record's body, those its buffer holds.
std::uint32_t BufferBytes(const ModuleRecord& record, std::uint32_t wanted) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(record.data.size(), wanted));
}

}  // namespace

std::string ModuleMissingText(std::uint8_t type) {
    char text[96];
    std::snprintf(text, sizeof text, "%s(%02Xh) Module does not exist in this ROM.",
                  type == LOGO_TYPE_OEM ? "Quilmark" : "Small Logo", unsigned{type});
    return text;
}

const char* ModuleAccessText(RomStatus status) {
    if (status == rom_status::kLogoModuleMissing) return kCannotFind;
    if (status == rom_status::kLogoIndexRange) return kIndexInvalid;
    return nullptr;
}

RomStatus GetModuleRecordByType(RomImage* image, std::uint8_t type, std::uint16_t keyB,
                                std::uint16_t keyA, ModuleRecord* record) {
    const std::uint16_t index = RomFindModuleIndex(image, type, keyB, keyA);
    if (image == nullptr || index == 0xFFFF || index >= image->moduleCount)
        return rom_status::kLogoModuleMissing;
    *record = image->modules[index];
    return rom_status::kOk;
}

RomStatus GetModuleRecordByIndex(RomImage* image, std::uint16_t index, ModuleRecord* record) {
    if (image == nullptr || index >= image->moduleCount || index >= kRomMaxModules)
        return rom_status::kLogoIndexRange;
    *record = image->modules[index];
    return rom_status::kOk;
}

RomStatus ReplaceModuleByType(RomImage* image, std::uint8_t type, std::uint16_t keyB,
                              std::uint16_t keyA, ModuleRequest request) {
    const std::uint16_t index = RomFindModuleIndex(image, type, keyB, keyA);
    if (image == nullptr || index == 0xFFFF) return rom_status::kLogoModuleMissing;

    const std::uint16_t countBefore = image->moduleCount;
    const TableCounters counters(*image);
    RomStatus status = RomAddModule(*image, std::move(request));
    if (status != rom_status::kOk) {
        if (image->moduleCount != countBefore)
            RomDeleteModule(*image, static_cast<std::uint16_t>(image->moduleCount - 1));
        counters.Restore(*image);
        return status;
    }
    const auto last = static_cast<std::uint16_t>(image->moduleCount - 1);
    // The appended entry's record moves to the old module's place (its body with it, not a
    // copy); the emptied entry is deleted below.
    ModuleRecord appended = std::move(image->modules[last]);

    // The new record goes in front of the old module before the old one is deleted, so a failed
    // insert leaves the old module where it was. With no free entry for that, replace in place.
    if (image->moduleCount < kRomMaxModules) {
        status = RomInsertModule(*image, index, std::move(appended));
        if (status != rom_status::kOk) {
            RomDeleteModule(*image, static_cast<std::uint16_t>(image->moduleCount - 1));
            counters.Restore(*image);
            return status;
        }
        status = RomDeleteModule(*image, static_cast<std::uint16_t>(index + 1));
    } else {
        status = RomReplaceModule(*image, index, appended);
    }
    // The appended entry goes whatever happened above.
    const RomStatus removed = RomDeleteModule(*image, static_cast<std::uint16_t>(image->moduleCount - 1));
    return status != rom_status::kOk ? status : removed;
}

RomStatus ExpandModule(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source,
                       std::uint32_t* size, lzh::DecodeReport* report) {
    lzh::DecodeReport seen;
    *size = lzh::LzhDecompress(destination, source, seen);
    if (report != nullptr) *report = seen;
    return rom_status::kOk;
}

// First test that holds wins; a test that would look past the body does not hold.
LogoFormat DetectLogoFormat(std::span<const std::uint8_t> body) {
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(body.size(), 0xFFFFFFFFu));
    if (HasText(body.data(), size, 6, "JFIF")) return LOGO_JPEG;
    if (HasText(body.data(), size, 0, "GRFX")) return LOGO_GRFX;
    if (HasText(body.data(), size, 0, "BM")) return LOGO_BMP;
    if (size >= 3 && body[0] == 0x0A && body[2] == 0x01) return LOGO_PCX;
    return LOGO_NONE;
}

RomImage* CRomInfo::WorkImage() const {
    return m_ppWorkImage != nullptr ? *m_ppWorkImage : nullptr;
}

qm::Outcome CRomInfo::FindLogoModules() {
    RomImage* image = WorkImage();
    ModuleRecord record{};
    qm::Outcome outcome;
    m_bOemLogo = GetModuleRecordByType(image, LOGO_TYPE_OEM, 0, 0, &record) == rom_status::kOk;
    if (m_bOemLogo == 0) outcome.Note(ModuleMissingText(LOGO_TYPE_OEM));
    m_bSmallLogo =
        GetModuleRecordByType(image, LOGO_TYPE_SMALL, 0, 0, &record) == rom_status::kOk;
    if (m_bSmallLogo == 0) outcome.Note(ModuleMissingText(LOGO_TYPE_SMALL));
    return outcome;
}

qm::Outcome CRomInfo::LoadLogoModule(std::uint8_t type) {
    qm::Outcome outcome;
    if (!LoadLogoBody(type, outcome)) outcome.Refuse();
    return outcome;
}

bool CRomInfo::LoadLogoBody(std::uint8_t type, qm::Outcome& outcome) {
    const auto Warn = [&outcome](const char* text) { outcome.Refuse(text); };
    m_pLogo = std::make_unique<LogoBody>();
    m_pLogo->type = type;
    RomImage* const image = WorkImage();
    const std::uint16_t index = RomFindModuleIndex(image, type, 0, 0);
    if (image == nullptr || index == 0xFFFF || index >= image->moduleCount) {
        outcome.Refuse(ModuleMissingText(type));
        return false;
    }
    // The table's own record: a stored logo's body is shown from the table.
    ModuleRecord& record = image->modules[index];
    if (record.data.empty()) {
        Warn(kNotValidLogo);
        return false;
    }

    if (record.isCompressed != 0) {
        // A stream that claims more than any logo can be is damaged: nothing is allocated for it.
        if (record.unpackedSize > kLogoMaxBodySize) {
            Warn(kNotValidLogo);
            return false;
        }
        const std::uint32_t capacity = record.unpackedSize + kExpandSpare;
        m_pLogo->expanded.assign(capacity, 0);
        std::uint32_t size = 0;
        lzh::DecodeReport report;
        ExpandModule(m_pLogo->expanded, record.data, &size, &report);
        // The stream's size field is not to be trusted beyond the buffer it was expanded into,
        // and a stream the decoder saw damage in gives no picture to show or save.
        if (size > capacity || report.Damaged()) {
            std::vector<std::uint8_t>().swap(m_pLogo->expanded);
            Warn(kNotValidLogo);
            return false;
        }
        m_pLogo->body = m_pLogo->expanded.data();
        m_pLogo->size = size;
    } else {
        m_pLogo->body = record.data.data();
        m_pLogo->size = BufferBytes(record, record.header.size);
    }

    const LogoFormat format = DetectLogoFormat({m_pLogo->body, m_pLogo->size});
    if (format == LOGO_NONE) {
        Warn(kNotValidLogo);
        return false;
    }
    m_pLogo->format = format;
    return true;
}

bool CRomInfo::SetNewLogo(std::uint8_t* body, std::uint32_t size) {
    if (!m_pLogo) return false;
    m_pLogo->body = body;
    m_pLogo->size = size;
    std::vector<std::uint8_t>().swap(m_pLogo->expanded);
    return true;
}

qm::Outcome CRomInfo::ReplaceLogoModule() {
    qm::Outcome outcome;
    if (!m_pLogo || m_pLogo->body == nullptr) return outcome.Refuse();
    const std::uint8_t type = m_pLogo->type;
    RomImage* image = WorkImage();

    ModuleRecord old{};
    if (GetModuleRecordByType(image, type, 0, 0, &old) != rom_status::kOk)
        outcome.Note(ModuleMissingText(type));

    ModuleRequest request{};
    request.type = type;
    // The library takes over the body it is given; it gets its own copy, so the caller's
    // buffer stays the caller's whatever happens.
    // With room for the slack the table pads a body with, so the copy is the only one made.
    request.data.reserve(std::size_t{m_pLogo->size} + kRomBodySlack);
    request.data.assign(m_pLogo->body, m_pLogo->body + m_pLogo->size);
    request.compressRequest = old.compressRequest;
    if (old.blockName[0] != '\0') std::memcpy(request.blockName, old.blockName, sizeof old.blockName);
    request.blockName[kRomBlockNameChars] = '\0';

    const RomStatus status = ReplaceModuleByType(image, type, 0, 0, std::move(request));
    if (status == rom_status::kOk) return outcome;
    if (const char* text = ModuleAccessText(status)) return outcome.Refuse(text);
    return outcome.Refuse();
}

LogoFormat CRomInfo::GetLogoFormat() const { return m_pLogo ? m_pLogo->format : LOGO_NONE; }

qm::Outcome CRomInfo::SaveOriginalLogo(const char* path) {
    qm::Outcome outcome;
    if (!m_pLogo || m_pLogo->body == nullptr || m_pLogo->format == LOGO_NONE)
        return outcome.Refuse();
    const LogoFormat format = m_pLogo->format;
    if (format == LOGO_BMP || format == LOGO_JPEG || format == LOGO_PCX) {
        if (RomWriteFile(path, m_pLogo->body, m_pLogo->size) != rom_status::kOk)
            outcome.Refuse(kCannotCreate);
        return outcome;
    }
    std::vector<std::uint8_t> bmp;
    bool built = false;
    try {
        built = grfx::GrfxToBmp({m_pLogo->body, m_pLogo->size}, bmp);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (!built) return outcome.Refuse(kUnableToSave);
    if (RomWriteFile(path, bmp.data(), static_cast<std::uint32_t>(bmp.size())) != rom_status::kOk)
        outcome.Refuse(kCannotCreate);
    return outcome;
}
