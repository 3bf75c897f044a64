// CCL, the logo-change controller: opens a ROM into the library, keeps a byte copy of it, makes
// one logo module current, saves that logo as a picture, and runs the replace flow: classify
// and check a new picture, put it in place of the current logo module, rebuild the ROM and parse
// the rebuilt bytes again, so the next step sees exactly what will be written. Failures are
// reported through the platform message box and answered with false.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/rom_confirm.h"
#include "common/bytes.h"
#include "romlib/rom_image.h"

class CRomInfo;
class CLogo;
struct BmpView;

// The working image: set by OpenRom, replaced by the re-parsed image after each ReplaceLogo.
// While a controller holds an image it is also the library's current image. Save As writes its
// romData (romSize bytes).
extern RomImage* g_pWorkImage;
// The working copy of the ROM: the bytes as opened, and after each successful rebuild the
// rebuilt bytes. Every re-parse reads from it.
extern std::vector<std::uint8_t> g_pRomCopy;

// Message texts of the controller.
inline constexpr char kMsgImproperRomSize[] = "Improper rom file size!";
inline constexpr char kMsgUnableToOpenImage[] = "Unable to open image file";
inline constexpr char kMsgErrorOpeningBmp[] = "Error opening bmp file";
inline constexpr char kMsgErrorReadingBmp[] = "Error reading bmp file";
inline constexpr char kMsgNotValidBmp[] = "Error: Not a valid BMP file";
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

// What a replace of the current logo with a picture would make of the working ROM, found by
// running it and putting the ROM back as it was.
struct ReplaceTrial {
    bool fits = false;             // the replace succeeded: the rebuilt ROM was kept
    std::uint32_t storedSize = 0;  // then: the new logo module's body as the ROM stores it
    std::optional<std::uint32_t> freeBytes;  // then: what it could still grow by
    std::uint32_t overflowBytes = 0;  // otherwise: by how much the ROM's space was exceeded
    std::string refusal;              // otherwise: the first message the replace showed
};

class CCL {
public:
    CCL();
    virtual ~CCL();
    CCL(const CCL&) = delete;
    CCL& operator=(const CCL&) = delete;

    // Closes the previous working image, opens `path` as the new one, keeps its bytes in
    // g_pRomCopy and finds the logo modules. A file the library refuses gives false without a
    // message (the caller reports it).
    bool OpenRom(const std::string& path);
    // Makes module 0x0E or 0x1A the current logo.
    bool SelectLogo(std::uint8_t moduleType);
    // LogoFormat of the current logo (LOGO_NONE when the last SelectLogo failed).
    std::uint8_t GetCurrentFormat() const;
    // Writes the current logo as a picture file; the logo layer reports its own failures. After
    // a replace the logo is first read again from the working image.
    void SaveLogo(const std::string& path);
    // Puts the picture at `picturePath` in place of the current logo, rebuilds the ROM and
    // loads the rebuilt bytes again. False after any failure; a failed rebuild leaves the
    // working image and g_pRomCopy holding the ROM as it was before the call.
    bool ReplaceLogo(const std::string& picturePath);
    // Runs ReplaceLogo on the picture with its messages kept quiet, measures the result as
    // `quilmark-cli replace --dry-run` does, then makes the working image a parse of the ROM
    // bytes as they were and selects the logo module of `moduleType` again.
    ReplaceTrial TryReplace(const std::string& picturePath, std::uint8_t moduleType);

    // Presence flags after OpenRom (0 when it failed).
    bool HasOemLogo() const;
    bool HasSmallLogo() const;
    // Format chosen for the last new picture; none before the first classification.
    std::optional<std::uint8_t> NewFormat() const { return m_nNewFormat; }
    std::uint32_t RomSize() const { return m_nRomSize; }
    // The library's status of the last OpenRom's open and parse (0 when it succeeded).
    RomStatus OpenStatus() const { return m_nOpenStatus; }
    const std::string& RomFile() const { return m_strRomFile; }
    CRomInfo& RomInfo() { return *m_pRomInfo; }
    CLogo& NewLogo() { return *m_pNewLogo; }

private:
    bool ClassifyPicture(const std::string& path);
    bool PeekBmpDepth(const std::string& path);
    bool ReloadRomCopy();
    // Makes the working image a fresh parse of `bytes` (the parse status in *status); false
    // when no image could be made (reported).
    bool ParseWorkImage(qm::ByteSpan bytes, RomStatus* status);
    // Checks the rebuilt working image: its checksums, then a parse of its bytes (which becomes
    // the working image; the rebuilt one is released) against `before`. Empty when it holds
    // (its bytes are then in g_pRomCopy), else what failed.
    std::string ConfirmRebuilt(const std::vector<ModuleSnapshot>& before, std::uint8_t logoType);

    std::optional<std::uint8_t> m_nNewFormat;
    std::unique_ptr<CRomInfo> m_pRomInfo;
    std::unique_ptr<CLogo> m_pNewLogo;
    std::string m_strRomFile;
    std::uint32_t m_nRomSize = 0;
    RomStatus m_nOpenStatus = 0;
    std::unique_ptr<BmpView> m_pBmpView;
    std::vector<std::uint8_t> m_pBmpBytes;
    // Set once a replace has gone past classification: the loaded logo's body may then point
    // at a buffer that the new picture's check or the re-parse has released.
    bool m_bLogoStale = false;
    // The shortfall of the last ReplaceLogo's rebuild (0 when it did not run out of room).
    std::uint32_t m_nOverflowBytes = 0;
};

// Ends the process-wide working state: closes g_pWorkImage and frees g_pRomCopy. The dialog
// does this when it closes, the command-line program before it exits.
void CclReleaseWorkImage();
// Frees g_pRomCopy alone, for a caller done with the ROM as it was: the command line once a
// replace has left the rebuilt ROM in g_pWorkImage. A later replace has nothing to fall back
// on, so the controller must not be used for one after this.
void CclReleaseRomCopy();
