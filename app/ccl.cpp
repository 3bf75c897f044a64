#include "app/ccl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/bytes.h"
#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "platform/message_box.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rom_check.h"
#include "romlib/rom_status_text.h"
#include "romlib/romlib.h"

namespace {

std::string HexText(const char* format, std::uint32_t value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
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

std::size_t ModuleCount(const RomImage& image) {
    return std::min<std::size_t>(image.moduleCount, kRomMaxModules);
}

// Table index of the module whose header lies at file offset `header`.
std::optional<std::uint16_t> ModuleAtHeader(const RomImage& image, std::uint32_t header) {
    for (std::size_t i = 0; i < ModuleCount(image); ++i)
        if (image.modules[i].romOffset == header + rom_layout::kHeaderLink)
            return static_cast<std::uint16_t>(i);
    return std::nullopt;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// What fails in `image`, whose bytes are `rom`.
RomDamage FindDamage(const RomImage& image, std::span<const std::uint8_t> rom) {
    RomDamage damage;
    const RomCheckReport report = RomCheckSums(rom);
    damage.sumsChecked = report.sumsChecked;
    damage.sumFailures = report.failures;
    for (const RomCheckItem& item : report.items) {
        if (item.held) continue;
        if (item.header) {
            if (const auto index = ModuleAtHeader(image, *item.header)) {
                damage.modules.push_back(*index);
                damage.sumModules.push_back(*index);
            }
        } else if (StartsWith(item.place, "signature slot")) {
            damage.slotSum = true;
        } else if (StartsWith(item.place, "boot block")) {
            damage.bootSum = true;
        }
    }
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        const ModuleRecord& m = image.modules[i];
        if (const auto why = RomModuleDamage(m)) {
            damage.streamFailures.push_back(HexText("module %u", static_cast<std::uint32_t>(i)) +
                                            HexText(" (type %02Xh): ", m.header.type) + *why);
            damage.modules.push_back(static_cast<std::uint16_t>(i));
        }
    }
    std::sort(damage.modules.begin(), damage.modules.end());
    damage.modules.erase(std::unique(damage.modules.begin(), damage.modules.end()),
                         damage.modules.end());
    return damage;
}

// Marks what a forced replace keeps as it was stored: the checksums of the damaged modules other
// than the one replaced (at table index `replaced`), and the damaged slot and boot block sums. A
// module whose stream does not decode under a checksum that holds is written unchanged, with a
// checksum that holds for its new place: its stream keeps the evidence.
void KeepDamage(RomImage& image, const RomDamage& damage, std::uint16_t replaced) {
    bool keptModule = false;
    for (const std::uint16_t index : damage.sumModules) {
        if (index == replaced || index >= ModuleCount(image)) continue;
        image.modules[index].keepChecksum = 1;
        keptModule = true;
    }
    // A slot or boot block sum that failed only over the module replaced has nothing left to
    // show: it is written afresh. Otherwise it fails as it did.
    const bool onlyReplaced = !damage.sumModules.empty() && !keptModule;
    image.keepSums = static_cast<std::uint8_t>(
        (damage.slotSum && !onlyReplaced ? kKeepSlotSum : 0) |
        (damage.bootSum && !onlyReplaced ? kKeepBootSum : 0));
}

// A parse of `bytes` into an image of its own, which takes them as its ROM bytes, carrying
// `path` as its name; the parse status in *status. Null when no image could be made.
RomImageHandle ParseImage(std::vector<std::uint8_t>&& bytes, const std::string& path,
                          RomStatus* status) {
    RomImageHandle image = RomCreate();
    if (image == nullptr) return image;
    const std::size_t pathLength = std::min(path.size(), kRomPathChars);
    std::memcpy(image->path, path.data(), pathLength);
    image->path[pathLength] = '\0';
    *status = RomParse(*image, std::move(bytes));
    return image;
}

}  // namespace

std::string RomDamage::Names(const RomImage& image) const {
    std::string names;
    auto add = [&names](const std::string& name) {
        if (!names.empty()) names += ", ";
        names += name;
    };
    for (const std::uint16_t index : modules) {
        const std::uint8_t type = index < ModuleCount(image) ? image.modules[index].header.type : 0;
        char name[48];
        std::snprintf(name, sizeof name, kNameDamagedModule, unsigned{index}, unsigned{type});
        add(name);
    }
    if (slotSum) add(kNameSignatureSlot);
    if (bootSum) add(kNameBootBlock);
    if (names.empty() && Damaged()) add(kNameSomeChecksum);
    return names;
}

std::span<const std::uint8_t> ReplaceResult::Bytes() const {
    if (image == nullptr || image->romData.empty()) return {};
    return {image->romData.data(), image->romSize};
}

CCL::CCL()
    : m_pRomInfo(std::make_unique<CRomInfo>(&m_pWorkRaw)),
      m_pNewLogo(std::make_unique<CLogo>()),
      m_pBmpView(std::make_unique<BmpView>()) {}

CCL::~CCL() {
    // The loaded logo may point into the working image: it goes first.
    m_pRomInfo->m_pLogo.reset();
}

bool CCL::HasOemLogo() const { return m_pRomInfo->m_bOemLogo == 1; }
bool CCL::HasSmallLogo() const { return m_pRomInfo->m_bSmallLogo == 1; }

std::span<const std::uint8_t> CCL::RomBytes() const {
    if (m_pWorkImage == nullptr || m_pWorkImage->romData.empty()) return {};
    return {m_pWorkImage->romData.data(), m_pWorkImage->romSize};
}

qm::Outcome CCL::OpenRom(const std::string& path) {
    qm::Outcome outcome;
    // A new ROM needs a new SelectLogo.
    CloseRom();
    m_strRomFile = path;
    m_nRomSize = 0;
    m_bDoubled = false;

    RomImageHandle image;
    m_nOpenStatus = RomOpen(path.c_str(), &image);
    // A failed open leaves a partly filled image; the handle releases it.
    if (m_nOpenStatus != rom_status::kOk || image == nullptr) return outcome.Refuse();
    m_nRomSize = image->romSize;
    m_pWorkImage = std::move(image);
    m_pWorkRaw = m_pWorkImage.get();
    if (m_nRomSize == 0 || m_pWorkImage->romData.empty())
        return outcome.Refuse(kMsgImproperRomSize);
    // The library takes a file of two identical halves as its first half.
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(path, ec);
    m_bDoubled = !ec && fileSize == 2ull * m_nRomSize;
    m_damage = FindDamage(*m_pWorkImage, RomBytes());
    return outcome.Append(m_pRomInfo->FindLogoModules());
}

void CCL::CloseRom() {
    m_pRomInfo->m_bOemLogo = 0;
    m_pRomInfo->m_bSmallLogo = 0;
    // The loaded logo may point into the image closed here: it goes first.
    m_pRomInfo->m_pLogo.reset();
    m_pWorkImage.reset();
    m_pWorkRaw = nullptr;
    m_damage = {};
    m_bLogoStale = false;
}

qm::Outcome CCL::SelectLogo(std::uint8_t moduleType) {
    if (m_pWorkImage == nullptr) return qm::Outcome().Refuse();
    m_bLogoStale = false;
    return m_pRomInfo->LoadLogoModule(moduleType);
}

std::uint8_t CCL::GetCurrentFormat() const { return m_pRomInfo->GetLogoFormat(); }

qm::Outcome CCL::SaveLogo(const std::string& path) {
    if (m_bLogoStale && m_pRomInfo->m_pLogo != nullptr) {
        const qm::Outcome loaded = SelectLogo(m_pRomInfo->m_pLogo->type);
        if (!loaded.Ok()) return loaded;
    }
    return m_pRomInfo->SaveOriginalLogo(path.c_str());
}

qm::Outcome CCL::PeekBmpDepth(const std::string& path, const ReplaceRequest& request) {
    qm::Outcome outcome;
    m_pBmpView->Reset();
    // Read once, and not at all beyond the largest logo: the check gets these bytes.
    switch (RomReadWholeFile(path.c_str(), m_pBmpBytes, kLogoMaxBodySize)) {
        case RomFileRead::kOk:
            break;
        case RomFileRead::kOpenFailed:
            return outcome.Refuse(kMsgUnableToOpenImage);
        case RomFileRead::kEmpty:
            return outcome.Refuse(kMsgErrorOpeningBmp);
        case RomFileRead::kTooLarge:
            // The small logo's own limit is far below: its words are the true reason too.
            return outcome.Refuse(request.logoType == LOGO_TYPE_SMALL ? kMsgBmpOver150K
                                                                      : kMsgPictureTooLarge);
        case RomFileRead::kReadFailed:
            return outcome.Refuse(kMsgErrorReadingBmp);
    }
    const auto fileSize = static_cast<std::uint32_t>(m_pBmpBytes.size());
    // The file in a zero-padded buffer rounded up to whole 32-bit words, with room to spare.
    m_pBmpBytes.resize((static_cast<std::size_t>(fileSize) / 4 + 1) * 4, 0);

    // The view covers the file's own bytes, not the zero padding behind them.
    m_pBmpView->Attach(qm::ByteSpan(m_pBmpBytes.data(), fileSize));
    const auto bitCount = m_pBmpView->BitCount();
    if (!m_pBmpView->HasSignature() || !bitCount) return outcome.Refuse(kMsgNotValidBmp);
    if (*bitCount == 8) {
        m_nNewFormat = LOGO_BMP;
    } else if (*bitCount == 4) {
        m_nNewFormat = request.convert ? LOGO_GRFX : LOGO_BMP16;
    } else {
        return outcome.Refuse(kMsgNotValidBmp);
    }
    return outcome;
}

qm::Outcome CCL::ClassifyPicture(const std::string& path, const ReplaceRequest& request) {
    m_pBmpView->Reset();
    const std::string ending = LowerEnding(path);
    if (ending == "jpg") {
        m_nNewFormat = LOGO_JPEG;
        return {};
    }
    if (ending == "bmp") return PeekBmpDepth(path, request);
    if (ending == "pcx") {
        m_nNewFormat = LOGO_PCX;
        return {};
    }
    // Any other name would be checked with whatever format the previous picture had.
    return qm::Outcome().Refuse(kMsgUnknownPictureType);
}

std::string CCL::ConfirmRebuilt(RomImage& rebuilt, const std::vector<ModuleSnapshot>& before,
                                std::uint8_t logoType, bool forced, ReplaceResult& result) {
    // The parse takes the rebuilt bytes over: `bytes` stays good as long as it lives.
    const qm::ByteSpan bytes(rebuilt.romData.data(), m_nRomSize);
    const RomCheckReport report = RomCheckSums(bytes);
    RomStatus status = rom_status::kOk;
    rebuilt.signature = nullptr;
    RomImageHandle parsed = ParseImage(std::move(rebuilt.romData), m_strRomFile, &status);
    if (parsed == nullptr) return kMsgRebuiltNoImage;
    if (!report.Ok()) {
        // A forced replace keeps the input's damage, and nothing else may fail: each failing sum
        // must be one the input failed too (the same module, the slot or the boot block).
        const RomDamage after = FindDamage(*parsed, bytes);
        const bool onlyKept =
            forced && (!after.slotSum || m_damage.slotSum) && (!after.bootSum || m_damage.bootSum);
        bool known = onlyKept;
        for (const RomCheckItem& item : report.items) {
            if (!known || item.held) continue;
            if (!item.header) {
                known = StartsWith(item.place, "signature slot") || StartsWith(item.place, "boot block");
                continue;
            }
            const auto index = ModuleAtHeader(*parsed, *item.header);
            known = index && std::any_of(m_damage.modules.begin(), m_damage.modules.end(),
                                         [&](std::uint16_t d) {
                                             const ModuleRecord& was = m_pWorkImage->modules[d];
                                             const ModuleRecord& now = parsed->modules[*index];
                                             return was.header.type == now.header.type &&
                                                    was.header.idA == now.header.idA &&
                                                    was.header.idB == now.header.idB;
                                         });
        }
        if (!known) return report.failures.front();
    }
    if (status != rom_status::kOk) {
        char code[16];
        std::snprintf(code, sizeof code, "%Xh", status);
        return std::string(kMsgRebuiltNoParse) + ": " + RomStatusText(status) + " (status " + code +
               ")";
    }
    const std::span<const std::uint8_t> logo(m_pNewLogo->m_pBody, m_pNewLogo->m_nBodySize);
    std::string problem = CompareRebuiltModules(before, *parsed, logoType, logo);
    if (problem.empty()) result.image = std::move(parsed);
    return problem;
}

ReplaceResult CCL::Replace(const ReplaceRequest& request, const std::string& picturePath) {
    return ReplaceWith(request, picturePath, false);
}

ReplaceResult CCL::ReplaceAndClose(const ReplaceRequest& request, const std::string& picturePath) {
    ReplaceResult result = ReplaceWith(request, picturePath, true);
    CloseRom();
    return result;
}

ReplaceResult CCL::ReplaceWith(const ReplaceRequest& request, const std::string& picturePath,
                               bool lendBytes) {
    ReplaceResult result;
    qm::Outcome& outcome = result.outcome;
    // An image whose parse failed holds a partial module table; marking it parsed and rebuilding
    // it would write a ROM with modules missing.
    if (m_pWorkImage == nullptr || m_pWorkImage->parsed != 1) {
        outcome.Refuse(kMsgNoRomLoaded);
        return result;
    }
    const bool forced = request.damage == DamageTreatment::kForce;
    if (m_damage.Damaged() && !forced) {
        result.damageRefused = true;
        outcome.Refuse(kMsgRomDamaged + m_damage.Names(*m_pWorkImage) + ".");
        return result;
    }
    // Stage A: the picture's format, by its name (and a BMP's bit depth).
    outcome.Append(ClassifyPicture(picturePath, request));
    result.newFormat = m_nNewFormat;
    if (!outcome.Ok()) return result;

    // Stage B: check the picture and build its body. A BMP read for its depth is checked from
    // those bytes.
    if (m_pBmpView->bytes.empty()) {
        outcome.Append(m_pNewLogo->CheckPicture(picturePath.c_str(), *m_nNewFormat, request.logoType));
    } else {
        m_pBmpBytes.resize(m_pBmpView->bytes.size());
        m_pBmpView->Reset();
        outcome.Append(
            m_pNewLogo->CheckPictureFile(std::move(m_pBmpBytes), *m_nNewFormat, request.logoType));
        m_pBmpBytes.clear();
    }
    if (!outcome.Ok()) return result;
    if (!m_pNewLogo->BuildGrfx()) {
        outcome.Refuse();
        return result;
    }

    // Stage C: the new body in place of the logo module, in a copy of the working image. The
    // rebuild writes a ROM of its own, so the copy goes without the ROM bytes, unless a forced
    // replace keeps the boot block's stored sum, which the rebuild reads from them.
    RomImageHandle copy;
    const bool keepsBootSum = forced && m_damage.bootSum;
    if ((keepsBootSum ? RomCopyImage(*m_pWorkImage, &copy)
                      : RomCopyImageWithoutBytes(*m_pWorkImage, &copy)) != rom_status::kOk) {
        outcome.Refuse(kMsgOpenBiosError);
        return result;
    }
    const std::uint16_t logoIndex = RomFindModuleIndex(copy.get(), request.logoType, 0, 0);
    // What every other module holds, to find again in the rebuilt ROM.
    const std::vector<ModuleSnapshot> before = SnapshotModules(*copy, logoIndex);
    {
        RomImage* raw = copy.get();
        CRomInfo info(&raw);
        info.m_pLogo = std::make_unique<LogoBody>();
        info.m_pLogo->type = request.logoType;
        info.SetNewLogo(m_pNewLogo->m_pBody, m_pNewLogo->m_nBodySize);
        outcome.Append(info.ReplaceLogoModule());
        if (!outcome.Ok()) return result;
    }
    if (forced) KeepDamage(*copy, m_damage, logoIndex);

    // Stage D: rebuild the copy, then check and parse the rebuilt bytes.
    RebuildContext context;
    context.stamp = request.stamp;
    // The copy holds the bytes it needs (a kept boot block sum's); the rebuild overwrites a
    // block it is lent.
    if (lendBytes) {
        context.spare = std::move(m_pWorkImage->romData);
        m_pWorkImage->romData = {};
        m_pWorkImage->signature = nullptr;
    }
    copy->parsed = 1;
    const RomStatus status = RomRebuild(*copy, context);
    if (status != rom_status::kOk) {
        if (IsOverflow(status)) {
            result.overflowBytes = copy->overflowBytes;
            outcome.Refuse(HexText(kMsgRomSpaceFormat, copy->overflowBytes));
        } else {
            outcome.Refuse(HexText(kMsgRebuildFailedFormat, status));
        }
        return result;
    }
    if (copy->romData.empty() || copy->romSize != m_nRomSize) {
        // A rebuilt image of another size cannot stand in for the ROM that was opened.
        outcome.Refuse(HexText(kMsgRebuildFailedFormat, status));
        return result;
    }
    // The rebuilt bytes are kept only when every checksum holds (or fails as the input's did,
    // when forced) and their parse finds the same modules with the same bodies, the new logo in
    // place of the old.
    const std::string problem = ConfirmRebuilt(*copy, before, request.logoType, forced, result);
    if (!problem.empty()) {
        outcome.Refuse(std::string(kMsgRebuiltRomRefused) + problem + ".");
        return result;
    }
    const std::uint16_t index = RomFindModuleIndex(result.image.get(), request.logoType, 0, 0);
    if (index < ModuleCount(*result.image)) result.storedSize = result.image->modules[index].header.size;
    return result;
}

void CCL::Keep(ReplaceResult& result) {
    if (result.image == nullptr || !result.outcome.Ok()) return;
    // The loaded logo points into the image released here: it is read again when next used.
    m_bLogoStale = true;
    m_pWorkImage = std::move(result.image);
    m_pWorkRaw = m_pWorkImage.get();
    if (m_pRomInfo->m_pLogo) {
        const std::uint8_t type = m_pRomInfo->m_pLogo->type;
        m_pRomInfo->m_pLogo.reset();
        // Read again from the kept image; what a failed read says is said when it is used.
        m_bLogoStale = !m_pRomInfo->LoadLogoModule(type).Ok();
        if (m_bLogoStale) {
            m_pRomInfo->m_pLogo = std::make_unique<LogoBody>();
            m_pRomInfo->m_pLogo->type = type;
        }
    }
    // The damage kept by a forced replace is still there; a sound ROM stays sound.
    m_damage = FindDamage(*m_pWorkImage, RomBytes());
}

ReplaceTrial CCL::TryReplace(const ReplaceRequest& request, const std::string& picturePath) {
    ReplaceTrial trial;
    const std::optional<std::uint8_t> format = m_nNewFormat;
    ReplaceResult result = Replace(request, picturePath);
    trial.fits = result.Ok();
    if (trial.fits) {
        trial.storedSize = result.storedSize;
        // The result is dropped: its bytes serve the free-space trials.
        trial.freeBytes = RebuildFreeBytesSpendingBytes(*result.image, request.logoType);
    } else {
        trial.overflowBytes = result.overflowBytes;
        if (!result.outcome.messages.empty()) trial.refusal = result.outcome.messages.front().text;
    }
    m_nNewFormat = format;
    return trial;
}

bool CclReplaceAndKeep(CCL& controller, const ReplaceRequest& request,
                       const std::string& picturePath) {
    ReplaceResult result = controller.Replace(request, picturePath);
    if (!platform::ShowOutcome(result.outcome)) return false;
    controller.Keep(result);
    return true;
}
