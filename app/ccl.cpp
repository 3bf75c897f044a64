#include "app/ccl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "logo/logo_check.h"
#include "logo/logo_globals.h"
#include "logo/rom_info.h"
#include "romlib/romlib.h"
#include "platform/headless_message_box.h"
#include "platform/message_box.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rebuild.h"
#include "rebuild/rom_check.h"
#include "romlib/rom_status_text.h"
#include "romlib/romlib.h"

RomImage* g_pWorkImage = nullptr;
std::vector<std::uint8_t> g_pRomCopy;

namespace {

void Warn(const char* text) { platform::ShowMessage(text); }

void WarnHex(const char* format, std::uint32_t value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    platform::ShowMessage(text);
}

// The last three characters of `path` (the whole path when shorter), lower-cased.
std::string LowerEnding(const std::string& path) {
    std::string ending = path.size() > 3 ? path.substr(path.size() - 3) : path;
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

// Statuses of a rebuild that ran out of room; overflowBytes then holds the shortfall.
bool IsOverflow(RomStatus status) {
    return status == rom_status::kRomFull || status == rom_status::kBlockOverflow;
}

}  // namespace

CCL::CCL()
    : m_pRomInfo(std::make_unique<CRomInfo>(&g_pWorkImage)),
      m_pNewLogo(std::make_unique<CLogo>()),
      m_pBmpView(std::make_unique<BmpView>()) {}

CCL::~CCL() = default;

bool CCL::HasOemLogo() const { return m_pRomInfo->m_bOemLogo == 1; }
bool CCL::HasSmallLogo() const { return m_pRomInfo->m_bSmallLogo == 1; }

bool CCL::OpenRom(const std::string& path) {
    RomRegistryReset();
    if (g_pWorkImage != nullptr) {
        RomCloseRegistered(g_pWorkImage);
        g_pWorkImage = nullptr;
    }
    m_pRomInfo->m_bOemLogo = 0;
    m_pRomInfo->m_bSmallLogo = 0;
    // The loaded logo may point into the image just closed; a new ROM needs a new SelectLogo.
    m_pRomInfo->m_pLogo.reset();
    m_bLogoStale = false;
    m_strRomFile = path;

    RomImage* const before = RomGetCurrent();
    RomImage* image = nullptr;
    m_nOpenStatus = RomOpenRegistered(path.c_str(), &image);
    if (m_nOpenStatus != rom_status::kOk) {
        // A failed open leaves its partly filled image current; nothing else will free it.
        if (RomGetCurrent() != nullptr && RomGetCurrent() != before) RomClose();
        return false;
    }
    g_pWorkImage = image;
    RomInfoCopy info{};
    RomCopyInfo(image, &info);
    m_nRomSize = info.romSize;

    if (info.romData != nullptr)
        g_pRomCopy.assign(info.romData, info.romData + m_nRomSize);
    else
        g_pRomCopy.assign(m_nRomSize, 0);
    if (m_nRomSize == 0) {
        Warn(kMsgImproperRomSize);
        return false;
    }
    m_pRomInfo->FindLogoModules();
    return true;
}

bool CCL::SelectLogo(std::uint8_t moduleType) {
    if (g_pWorkImage == nullptr) return false;
    m_bLogoStale = false;
    return m_pRomInfo->LoadLogoModule(moduleType);
}

std::uint8_t CCL::GetCurrentFormat() const { return m_pRomInfo->GetLogoFormat(); }

void CCL::SaveLogo(const std::string& path) {
    if (m_bLogoStale && m_pRomInfo->m_pLogo != nullptr && !SelectLogo(m_pRomInfo->m_pLogo->type))
        return;
    m_pRomInfo->SaveOriginalLogo(path.c_str());
}

bool CCL::PeekBmpDepth(const std::string& path) {
    m_pBmpView->Reset();
    // Read once, and not at all beyond the largest logo: the check gets these bytes.
    switch (RomReadWholeFile(path.c_str(), m_pBmpBytes, kLogoMaxBodySize)) {
        case RomFileRead::kOk:
            break;
        case RomFileRead::kOpenFailed:
            Warn(kMsgUnableToOpenImage);
            return false;
        case RomFileRead::kEmpty:
            Warn(kMsgErrorOpeningBmp);
            return false;
        case RomFileRead::kTooLarge:
            // The small logo's own limit is far below: its words are the true reason too.
            Warn(g_nLogoKind == 1 ? kMsgBmpOver150K : kMsgPictureTooLarge);
            return false;
        case RomFileRead::kReadFailed:
            Warn(kMsgErrorReadingBmp);
            return false;
    }
    const auto fileSize = static_cast<std::uint32_t>(m_pBmpBytes.size());
    // The file in a zero-padded buffer rounded up to whole 32-bit words, with room to spare.
    m_pBmpBytes.resize((static_cast<std::size_t>(fileSize) / 4 + 1) * 4, 0);

    // The view covers the file's own bytes, not the zero padding behind them.
    m_pBmpView->Attach(qm::ByteSpan(m_pBmpBytes.data(), fileSize));
    const auto bitCount = m_pBmpView->BitCount();
    if (!m_pBmpView->HasSignature() || !bitCount) {
        Warn(kMsgNotValidBmp);
        return false;
    }
    if (*bitCount == 8) {
        m_nNewFormat = LOGO_BMP;
    } else if (*bitCount == 4) {
        m_nNewFormat = g_bNoConvert == 1 ? LOGO_BMP16 : LOGO_GRFX;
    } else {
        Warn(kMsgNotValidBmp);
        return false;
    }
    return true;
}

bool CCL::ClassifyPicture(const std::string& path) {
    m_pBmpView->Reset();
    const std::string ending = LowerEnding(path);
    if (ending == "jpg") {
        m_nNewFormat = LOGO_JPEG;
        return true;
    }
    if (ending == "bmp") return PeekBmpDepth(path);
    if (ending == "pcx") {
        m_nNewFormat = LOGO_PCX;
        return true;
    }
    // Any other name would be checked with whatever format the previous picture had.
    Warn(kMsgUnknownPictureType);
    return false;
}

bool CCL::ParseWorkImage(qm::ByteSpan bytes, RomStatus* status) {
    // The library's current image is the working image: release it (the image OpenRom opened is
    // in the registry, and leaves it with its release) and parse the bytes into a fresh one.
    if (g_pWorkImage != nullptr) RomCloseRegistered(g_pWorkImage);
    g_pWorkImage = nullptr;
    if (RomCreate() != rom_status::kOk) {
        Warn(kMsgOpenBiosError);
        return false;
    }
    g_pWorkImage = RomGetCurrent();
    const std::size_t pathLength = std::min(m_strRomFile.size(), kRomPathChars);
    std::memcpy(g_pWorkImage->path, m_strRomFile.data(), pathLength);
    g_pWorkImage->path[pathLength] = '\0';
    *status = RomParse(bytes.first(std::min<std::size_t>(bytes.size(), m_nRomSize)));
    return true;
}

bool CCL::ReloadRomCopy() {
    RomStatus status = rom_status::kOk;
    if (!ParseWorkImage(g_pRomCopy, &status)) return false;
    if (status != rom_status::kOk) {
        Warn(kMsgRebuildRomError);
        return false;
    }
    return true;
}

std::string CCL::ConfirmRebuilt(const std::vector<ModuleSnapshot>& before, std::uint8_t logoType) {
    RomImage* const rebuilt = g_pWorkImage;
    const qm::ByteSpan bytes(rebuilt->romData, m_nRomSize);
    const RomCheckReport report = RomCheckSums(bytes);
    if (!report.Ok()) return report.failures.front();
    // The rebuilt bytes are parsed where they lie: the rebuilt image is released only after the
    // parse and the comparison, and its bytes are copied into g_pRomCopy (already of this size)
    // once they are confirmed.
    g_pWorkImage = nullptr;
    std::string problem;
    RomStatus status = rom_status::kOk;
    if (!ParseWorkImage(bytes, &status)) {
        problem = "no image to parse it into";
    } else if (status != rom_status::kOk) {
        char code[16];
        std::snprintf(code, sizeof code, "%Xh", status);
        problem = std::string("its bytes do not parse (status ") + code + ": " +
                  RomStatusText(status) + ")";
    } else {
        const std::span<const std::uint8_t> logo(m_pNewLogo->m_pBody, m_pNewLogo->m_nBodySize);
        problem = CompareRebuiltModules(before, *g_pWorkImage, logoType, logo);
    }
    if (problem.empty()) g_pRomCopy.assign(bytes.begin(), bytes.end());
    RomImage* const parsed = RomGetCurrent();
    RomCloseRegistered(rebuilt);  // the image OpenRom opened is in the registry
    RomSetCurrent(parsed);
    return problem;
}

bool CCL::ReplaceLogo(const std::string& picturePath) {
    // An image whose parse failed (the reload after an earlier replace) holds a partial module
    // table; marking it parsed and rebuilding it would write a ROM with modules missing.
    if (g_pWorkImage == nullptr || g_pWorkImage->parsed != 1) {
        Warn(kMsgNoRomLoaded);
        return false;
    }
    m_nOverflowBytes = 0;
    // Stage A: the picture's format, by its name (and a BMP's bit depth).
    if (!ClassifyPicture(picturePath)) return false;

    // Stage B: check the picture, build its body and put it in place of the current logo. A
    // BMP read for its depth is checked from those bytes.
    m_bLogoStale = true;
    bool checked = false;
    if (m_pBmpView->bytes.empty()) {
        checked = m_pNewLogo->CheckPicture(picturePath.c_str(), *m_nNewFormat);
    } else {
        m_pBmpBytes.resize(m_pBmpView->bytes.size());
        m_pBmpView->Reset();
        checked = m_pNewLogo->CheckPictureFile(std::move(m_pBmpBytes), *m_nNewFormat);
        m_pBmpBytes.clear();
    }
    if (!checked) return false;
    if (!m_pNewLogo->BuildGrfx()) return false;
    // What every other module holds, to find again in the rebuilt ROM.
    const std::uint8_t logoType = m_pRomInfo->m_pLogo ? m_pRomInfo->m_pLogo->type : 0;
    const std::vector<ModuleSnapshot> before =
        SnapshotModules(*g_pWorkImage, RomFindModuleIndex(g_pWorkImage, logoType, 0, 0));
    m_pRomInfo->SetNewLogo(m_pNewLogo->m_pBody, m_pNewLogo->m_nBodySize);
    if (!m_pRomInfo->ReplaceLogoModule()) return false;

    // Stage C: rebuild the working image.
    RomSetCurrent(g_pWorkImage);
    g_pWorkImage->parsed = 1;
    const RomStatus status = RomRebuild();
    bool rebuilt = status == rom_status::kOk;
    if (!rebuilt) {
        // g_pRomCopy still holds the last good bytes; stage D loads them again.
        if (IsOverflow(status)) {
            m_nOverflowBytes = g_pWorkImage->overflowBytes;
            WarnHex(kMsgRomSpaceFormat, g_pWorkImage->overflowBytes);
        }
        else
            WarnHex(kMsgRebuildFailedFormat, status);
    } else if (g_pWorkImage->romData == nullptr || g_pWorkImage->romSize != m_nRomSize) {
        // A rebuilt image of another size cannot stand in for the ROM that was opened.
        WarnHex(kMsgRebuildFailedFormat, status);
        rebuilt = false;
    } else {
        // Stage D on the rebuilt bytes: they are kept only when every checksum holds and their
        // parse finds the same modules with the same bodies, the new logo in place of the old.
        const std::string problem = ConfirmRebuilt(before, logoType);
        if (problem.empty()) return true;
        Warn((std::string(kMsgRebuiltRomRefused) + problem + ".").c_str());
        rebuilt = false;
    }

    // Stage D: the working image becomes the parse of g_pRomCopy.
    if (!ReloadRomCopy()) return false;
    return rebuilt;
}

ReplaceTrial CCL::TryReplace(const std::string& picturePath, std::uint8_t moduleType) {
    ReplaceTrial trial;
    if (g_pWorkImage == nullptr || g_pWorkImage->parsed != 1) return trial;
    const std::vector<std::uint8_t> bytes = g_pRomCopy;
    const std::optional<std::uint8_t> format = m_nNewFormat;
    platform::HeadlessMessageBox quiet;
    {
        platform::ScopedMessageBox scope(quiet);
        trial.fits = ReplaceLogo(picturePath);
        if (trial.fits) {
            const std::uint16_t index = RomFindModuleIndex(g_pWorkImage, moduleType, 0, 0);
            if (index < std::min<std::size_t>(g_pWorkImage->moduleCount, kRomMaxModules))
                trial.storedSize = g_pWorkImage->modules[index].header.size;
            trial.freeBytes = RebuildFreeBytes(*g_pWorkImage, moduleType);
        } else {
            trial.overflowBytes = m_nOverflowBytes;
            if (!quiet.Shown().empty()) trial.refusal = quiet.Shown().front().request.text;
        }
    }
    // The checks may have put the new body into the working image before they failed: the
    // bytes as they were are always parsed again. A reload that fails (these bytes parsed
    // before) says so as after a replace.
    g_pRomCopy = bytes;
    m_nNewFormat = format;
    if (ReloadRomCopy()) {
        platform::ScopedMessageBox scope(quiet);
        SelectLogo(moduleType);
    }
    return trial;
}

void CclReleaseWorkImage() {
    if (g_pWorkImage != nullptr) {
        RomCloseRegistered(g_pWorkImage);
        g_pWorkImage = nullptr;
    }
    CclReleaseRomCopy();
}

void CclReleaseRomCopy() { std::vector<std::uint8_t>().swap(g_pRomCopy); }
