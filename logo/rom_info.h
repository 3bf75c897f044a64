// The logo modules of the controller's ROM image: which of the two exist, the body of the logo
// being worked on (expanded when stored compressed) and its picture format, its replacement
// through the ROM library, and saving it as a picture file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <string>

#include "common/outcome.h"
#include "lzh/lzh.h"
#include "romlib/romlib.h"

// Picture format of a logo body (loaded from the ROM) or of a new picture.
using LogoFormat = std::uint8_t;
inline constexpr LogoFormat LOGO_GRFX = 0;   // GRFX body; a new 16-colour BMP to convert
inline constexpr LogoFormat LOGO_BMP = 1;    // BMP body; a new 256-colour BMP
inline constexpr LogoFormat LOGO_JPEG = 2;   // JPEG (JFIF)
inline constexpr LogoFormat LOGO_PCX = 3;    // 256-colour PCX
inline constexpr LogoFormat LOGO_BMP16 = 4;  // a new 16-colour BMP kept as BMP
// No logo, or the last load found no known format: nothing to save.
inline constexpr LogoFormat LOGO_NONE = 0xFF;

// The largest logo body: the firmware shows a full-screen logo of at most 1024 x 768 pixels (the
// largest size the picture checks know), and the largest body of that size, a 256-colour PCX
// whose run-length coding doubled every row, stays near 1.5 MiB. A logo stream that claims to
// expand beyond this is damaged, and a new picture beyond it is refused before it is read.
inline constexpr std::uint32_t kLogoMaxBodySize = 4u << 20;

inline constexpr std::uint8_t LOGO_TYPE_OEM = rom_layout::kTypeFullLogo;      // 0x0E
inline constexpr std::uint8_t LOGO_TYPE_SMALL = rom_layout::kTypeSmallLogo;  // 0x1A

// The logo loaded last.
struct LogoBody {
    std::uint8_t type = 0;
    // A stored module's data in the module table, the expanded buffer below, or the body given
    // to SetNewLogo (owned by whoever gave it).
    std::uint8_t* body = nullptr;
    std::uint32_t size = 0;
    LogoFormat format = LOGO_NONE;
    // Owns the expansion of a compressed module while it is the body.
    std::vector<std::uint8_t> expanded;
};

class CRomInfo {
public:
    // `workImage` names the owner's pointer to the image it works on, read at every call so a
    // re-opened image is seen.
    explicit CRomInfo(RomImage* const* workImage) : m_ppWorkImage(workImage) {}
    virtual ~CRomInfo() = default;
    CRomInfo(const CRomInfo&) = delete;
    CRomInfo& operator=(const CRomInfo&) = delete;

    // Sets m_bOemLogo and m_bSmallLogo; each missing module gives its not-found error (the
    // outcome is not refused: the other logo may be there).
    qm::Outcome FindLogoModules();
    // Loads the body of module `type` (0x0E or 0x1A) into a new m_pLogo and detects its format.
    qm::Outcome LoadLogoModule(std::uint8_t type);
    // Makes `body` (size bytes, still owned by the caller) the logo's body; type and format
    // stay. False when no logo was loaded.
    bool SetNewLogo(std::uint8_t* body, std::uint32_t size);
    // Replaces the module of m_pLogo's type by one holding a library copy of m_pLogo's body.
    qm::Outcome ReplaceLogoModule();
    // LOGO_NONE when the last load failed.
    LogoFormat GetLogoFormat() const;
    // Writes the logo as a picture file (a GRFX logo as a 16-colour BMP) through a temporary
    // file. Refused, without a message, when the last load failed.
    qm::Outcome SaveOriginalLogo(const char* path);

    std::unique_ptr<LogoBody> m_pLogo;
    std::int32_t m_bOemLogo = 0;
    std::int32_t m_bSmallLogo = 0;

private:
    bool LoadLogoBody(std::uint8_t type, qm::Outcome& outcome);
    RomImage* WorkImage() const;
    RomImage* const* m_ppWorkImage;
};

// The logo module's messages: a body the load does not recognise, a module-access status, and
// the original logo that cannot be saved.
inline constexpr char kNotValidLogo[] = "This Rom file doesn't contain valid Logo module";
inline constexpr char kCannotFind[] = "Error: Module cannot be found in this ROM.";
inline constexpr char kIndexInvalid[] = "Error: Module Index is invalid.";
inline constexpr char kUnableToSave[] = "Unable to save original logo";
inline constexpr char kCannotCreate[] = "Couldn't create the file!";
inline constexpr const char* kRomInfoMessages[] = {kNotValidLogo, kCannotFind, kIndexInvalid,
                                                   kUnableToSave, kCannotCreate};
// "<kind>(<type>h) Module does not exist in this ROM.": what a missing logo module is called.
std::string ModuleMissingText(std::uint8_t type);
// The message of a module-access status: "Error: Module cannot be found in this ROM." for
// 0x900001, "Error: Module Index is invalid." for 0x900002; null for any other status.
const char* ModuleAccessText(RomStatus status);
// Copies the record of the first module of `type` (keys 0, 0: any ids) into `record`. Not
// found: 0x900001, record untouched (ModuleMissingText names it).
RomStatus GetModuleRecordByType(RomImage* image, std::uint8_t type, std::uint16_t keyB,
                                std::uint16_t keyA, ModuleRecord* record);
// Replaces the module of `type` by one built from `request`, at the same table index; the
// table keeps its count. A failure leaves the table as it was.
RomStatus ReplaceModuleByType(RomImage* image, std::uint8_t type, std::uint16_t keyB,
                              std::uint16_t keyA, ModuleRequest request);
// Copies the record at `index`; out of range: 0x900002.
RomStatus GetModuleRecordByIndex(RomImage* image, std::uint16_t index, ModuleRecord* record);
// Expands the LZH stream `source` into `destination`; *size = the stream's expanded size. When
// `report` is given it says what the decoder saw.
RomStatus ExpandModule(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source,
                       std::uint32_t* size, lzh::DecodeReport* report = nullptr);
// The format the logo load recognises in `body` (first test that holds wins: "JFIF" at byte 6,
// "GRFX" at 0, "BM" at 0, 0x0A at 0 with 0x01 at 2); LOGO_NONE when none holds.
LogoFormat DetectLogoFormat(std::span<const std::uint8_t> body);
