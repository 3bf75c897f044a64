// CCL, the logo-change controller: opens a ROM into an image of its own, tells whether the ROM is
// damaged, makes one logo module current, saves that logo as a picture, and runs the one replace
// path every front end uses: check the input for damage, classify and check a new picture, put
// it in place of the current logo module in a copy of the working image, rebuild the copy and
// parse the rebuilt bytes again. The working image is never changed by a replace: its result is
// a value, which the front end keeps (Keep) once every warning is answered, or drops (a trial).
// The controller shows no box: every failure and warning comes back as a qm::Outcome (only
// CclReplaceAndKeep, at the end, shows them, for the dialog and the tests).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/rom_confirm.h"
#include "common/bytes.h"
#include "common/outcome.h"
#include "logo/logo_check.h"
#include "platform/clock.h"
#include "romlib/romlib.h"

class CRomInfo;
class CLogo;
struct BmpView;

// Message texts of the controller.
inline constexpr char kMsgImproperRomSize[] = "Improper rom file size!";
// A picture the controller reads for its depth fails as the picture rules say.
inline constexpr const char* kMsgUnableToOpenImage = kMsgUnableToOpenPicture;
inline constexpr const char* kMsgErrorOpeningBmp = kMsgErrorOpeningBmp16;
inline constexpr const char* kMsgErrorReadingBmp = kMsgErrorReadingBmp16;
inline constexpr const char* kMsgNotValidBmp = kMsgBmpNotValid;
inline constexpr char kMsgUnknownPictureType[] =
    "Error: Only BMP, JPG and PCX image files are supported";
inline constexpr char kMsgRomSpaceFormat[] =
    "Error !! ROM space isn't enough .It exceeded %Xh Bytes.";
inline constexpr char kMsgRebuildFailedFormat[] = "Error !! Rebuild of the ROM failed (status %Xh).";
inline constexpr char kMsgRebuiltRomRefused[] =
    "Error !! The rebuilt ROM fails its own check and is not kept: ";
inline constexpr char kMsgOpenBiosError[] = "ERROR !! Open BIOS cause error !!";
inline constexpr char kMsgRebuildRomError[] = "ERROR !! Rebuild Rom error !!";
inline constexpr char kMsgNoRomLoaded[] = "Please, load ROM file";
// A replace of a damaged ROM that was not asked to go on; the damaged modules follow.
inline constexpr char kMsgRomDamaged[] = "Error !! This ROM is damaged; nothing is replaced: ";
// The dialog's question before it replaces the logo of a damaged ROM (Cancel is the default).
inline constexpr char kMsgRomDamagedAsk[] =
    "Warning: This ROM is damaged: ";
inline constexpr char kMsgRomDamagedAskTail[] =
    ".\nA new logo can be put in, but the damage stays in the new ROM. Go on?";

// The parts of RomDamage::Names ("module %u (type %02Xh)" with the table index and the type)
// and what a rebuilt ROM that is not kept can fail by, after kMsgRebuiltRomRefused.
inline constexpr char kNameDamagedModule[] = "module %u (type %02Xh)";
inline constexpr char kNameSignatureSlot[] = "the signature slot";
inline constexpr char kNameBootBlock[] = "the boot block";
inline constexpr char kNameSomeChecksum[] = "a block's checksum";
inline constexpr char kMsgRebuiltNoImage[] = "no image to parse it into";
// Followed by the status text and "(status %Xh)".
inline constexpr char kMsgRebuiltNoParse[] = "its bytes do not parse";

// Every text above but the picture rules' (kLogoCheckMessages): what the controller can say,
// with its figures to fill in.
inline constexpr const char* kCclMessages[] = {
    kMsgImproperRomSize,   kMsgUnknownPictureType,  kMsgRomSpaceFormat,  kMsgRebuildFailedFormat,
    kMsgRebuiltRomRefused, kMsgOpenBiosError,       kMsgRebuildRomError, kMsgNoRomLoaded,
    kMsgRomDamaged,        kMsgRomDamagedAsk,       kMsgRomDamagedAskTail, kNameDamagedModule,
    kNameSignatureSlot,    kNameBootBlock,          kNameSomeChecksum,   kMsgRebuiltNoImage,
    kMsgRebuiltNoParse,
};

// How a replace treats an input ROM that fails its checks.
enum class DamageTreatment : std::uint8_t {
    kRefuse,  // nothing is replaced
    kForce,   // replaced; the damaged modules and sums keep what they stored, so it stays visible
};

// What the front end asks of a replace.
struct ReplaceRequest {
    std::uint8_t logoType = 0x0E;  // LOGO_TYPE_OEM or LOGO_TYPE_SMALL
    // A 16-colour BMP for the full-screen logo becomes GRFX (the dialog's check box unticked).
    bool convert = true;
    // The date and time the rebuild stamps into the ROM; the local clock when none.
    std::optional<platform::LocalDateTime> stamp;
    DamageTreatment damage = DamageTreatment::kRefuse;
};

// What fails in the ROM as opened: checksums that do not hold, and module streams that do not
// decode. Empty for a sound ROM.
struct RomDamage {
    std::uint32_t sumsChecked = 0;
    std::vector<std::string> sumFailures;     // the checker's lines, in check order
    std::vector<std::string> streamFailures;  // "module N (type XXh): why", in table order
    std::vector<std::uint16_t> modules;       // table indexes of the damaged modules, ascending
    std::vector<std::uint16_t> sumModules;    // those of them whose own checksum fails
    bool slotSum = false;                     // the signature slot's checksum fails
    bool bootSum = false;                     // the boot block's checksum fails

    bool Damaged() const { return !sumFailures.empty() || !streamFailures.empty(); }
    // "modules 3 (05h), 7 (1Ah), the signature slot": what fails, for a message.
    std::string Names(const RomImage& image) const;
};

// The result of one replace: its messages (size warnings to ask, then at most one error) and,
// when it went through, the rebuilt ROM parsed again.
struct ReplaceResult {
    qm::Outcome outcome;
    bool damageRefused = false;  // refused because the input is damaged and not forced
    RomImageHandle image;        // the parse of the rebuilt bytes; null when refused
    std::uint32_t overflowBytes = 0;  // the rebuild's shortfall when it ran out of room
    std::optional<std::uint8_t> newFormat;  // the format the picture was classified as
    std::uint32_t storedSize = 0;  // the new logo module's body as the rebuilt ROM stores it

    bool Ok() const { return outcome.Ok() && image != nullptr; }
    std::span<const std::uint8_t> Bytes() const;
};

// What a replace of the current logo with a picture would make of the working ROM: a replace
// whose result is dropped.
struct ReplaceTrial {
    bool fits = false;             // the replace went through
    std::uint32_t storedSize = 0;  // then: the new logo module's body as the ROM stores it
    std::optional<std::uint32_t> freeBytes;  // then: what it could still grow by
    std::uint32_t overflowBytes = 0;  // otherwise: by how much the ROM's space was exceeded
    std::string refusal;              // otherwise: the first message the replace gave
};

class CCL {
public:
    CCL();
    virtual ~CCL();
    CCL(const CCL&) = delete;
    CCL& operator=(const CCL&) = delete;

    // Opens `path` as the working image, in place of any before, finds the logo modules and
    // checks the ROM for damage. Refused without a message when the library refuses the file
    // (OpenStatus says why; the caller reports it); a missing logo module is an error that does
    // not refuse the open.
    qm::Outcome OpenRom(const std::string& path);
    // Lets go of the working image and the logo read from it, as before the first OpenRom (the
    // name of the file and its size stay until the next open). A replace's result is not
    // touched.
    void CloseRom();
    // Makes module 0x0E or 0x1A the current logo.
    qm::Outcome SelectLogo(std::uint8_t moduleType);
    // LogoFormat of the current logo (LOGO_NONE when the last SelectLogo failed).
    std::uint8_t GetCurrentFormat() const;
    // Writes the current logo as a picture file.
    qm::Outcome SaveLogo(const std::string& path);

    // The replace path: the picture at `picturePath` in place of the logo of request.logoType,
    // in a copy of the working image, rebuilt and parsed again. The working image stays as it
    // is; Keep makes the result the working image.
    ReplaceResult Replace(const ReplaceRequest& request, const std::string& picturePath);
    // The same replace for a caller that closes the ROM after it (the CLI): the ROM's bytes as
    // opened are not needed by the rebuild, and their block becomes the rebuilt ROM's instead
    // of a fresh one. The ROM is closed (CloseRom) when this returns, whatever the outcome.
    ReplaceResult ReplaceAndClose(const ReplaceRequest& request, const std::string& picturePath);
    // Makes a replace's rebuilt image the working image (nothing when it holds none).
    void Keep(ReplaceResult& result);
    // A replace whose result is dropped, measured as `quilmark-cli replace --dry-run` does. Its
    // warnings count as answered OK.
    ReplaceTrial TryReplace(const ReplaceRequest& request, const std::string& picturePath);

    // Presence flags after OpenRom (0 when it failed).
    bool HasOemLogo() const;
    bool HasSmallLogo() const;
    // Format chosen for the last new picture; none before the first classification.
    std::optional<std::uint8_t> NewFormat() const { return m_nNewFormat; }
    std::uint32_t RomSize() const { return m_nRomSize; }
    // True when the file opened holds the image twice (two identical halves, read as one):
    // a ROM written from it is written the same way, both halves the new image, so a flasher
    // for that chip gets what it expects.
    bool InputDoubled() const { return m_bDoubled; }
    // The library's status of the last OpenRom's open and parse (0 when it succeeded).
    RomStatus OpenStatus() const { return m_nOpenStatus; }
    const std::string& RomFile() const { return m_strRomFile; }
    // The working image (null before a successful open) and its ROM bytes.
    const RomImage* WorkImage() const { return m_pWorkImage.get(); }
    std::span<const std::uint8_t> RomBytes() const;
    // What fails in the ROM as opened.
    const RomDamage& Damage() const { return m_damage; }
    CRomInfo& RomInfo() { return *m_pRomInfo; }
    CLogo& NewLogo() { return *m_pNewLogo; }

private:
    // Replace, or ReplaceAndClose when `lendBytes`: the working image's bytes then go to the
    // rebuild as its block.
    ReplaceResult ReplaceWith(const ReplaceRequest& request, const std::string& picturePath,
                              bool lendBytes);
    qm::Outcome ClassifyPicture(const std::string& path, const ReplaceRequest& request);
    qm::Outcome PeekBmpDepth(const std::string& path, const ReplaceRequest& request);
    // Checks the rebuilt image `rebuilt` (its checksums, allowing only the damage a forced
    // replace keeps), then parses its bytes, which the parse takes from it, into result.image
    // and compares its modules with `before`. Empty when it holds, else what failed.
    std::string ConfirmRebuilt(RomImage& rebuilt, const std::vector<ModuleSnapshot>& before,
                               std::uint8_t logoType, bool forced, ReplaceResult& result);

    RomImageHandle m_pWorkImage;
    RomDamage m_damage;
    std::optional<std::uint8_t> m_nNewFormat;
    std::unique_ptr<CRomInfo> m_pRomInfo;
    std::unique_ptr<CLogo> m_pNewLogo;
    std::string m_strRomFile;
    std::uint32_t m_nRomSize = 0;
    bool m_bDoubled = false;
    RomStatus m_nOpenStatus = 0;
    std::unique_ptr<BmpView> m_pBmpView;
    std::vector<std::uint8_t> m_pBmpBytes;
    // Set once a replace has been kept: the loaded logo's body then points into the image the
    // replace released, and is read again before it is saved.
    bool m_bLogoStale = false;
    // The working image's pointer as CRomInfo reads it.
    RomImage* m_pWorkRaw = nullptr;
};

// Replace, shown and asked through the platform message box (platform::ShowOutcome), kept when
// it went through: the dialog's and the tests' way.
bool CclReplaceAndKeep(CCL& controller, const ReplaceRequest& request,
                       const std::string& picturePath);
