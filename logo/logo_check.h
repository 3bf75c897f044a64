// CLogo: the picture chosen as the new logo. It reads the file, checks it against the rules of
// its format and of the logo kind, returns the errors and size warnings as an outcome (never
// showing a box), and builds the GRFX body of a 16-colour BMP that goes into the ROM as GRFX.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/bytes.h"
#include "common/outcome.h"
#include "grfx/grfx.h"
#include "logo/rom_info.h"
#include "romlib/romlib.h"

// A view of a BMP file held whole in memory. A pointer is null when its offset lies outside the
// file; the field readers give nothing for a field that is not wholly inside it.
struct BmpView {
    const std::uint8_t* pFileHeader = nullptr;  // offset 0
    const std::uint8_t* pInfoHeader = nullptr;  // offset 14
    const std::uint8_t* pPalette = nullptr;     // colour table (54 unless a check sets it)
    const std::uint8_t* pPixels = nullptr;      // pixel-data offset (set by the GRFX check)
    std::uint32_t nFileSize = 0;
    qm::ByteSpan bytes;

    // Points the view at `file`: headers at 0 and 14, the colour table at 54; pixels unset.
    void Attach(qm::ByteSpan file);
    void Reset() { *this = BmpView{}; }
    // The pointer to `offset`, null when it is not inside the file.
    const std::uint8_t* At(std::uint64_t offset) const;

    bool HasSignature() const;  // "BM" at 0
    std::optional<std::uint32_t> PixelOffset() const { return qm::ReadLe32(bytes, 10); }
    std::optional<std::uint32_t> InfoHeaderSize() const { return qm::ReadLe32(bytes, 14); }
    std::optional<std::uint16_t> Width() const { return qm::ReadLe16(bytes, 18); }   // low 16 bits
    std::optional<std::uint16_t> Height() const { return qm::ReadLe16(bytes, 22); }  // low 16 bits
    std::optional<std::uint16_t> BitCount() const { return qm::ReadLe16(bytes, 28); }
    std::optional<std::uint32_t> Compression() const { return qm::ReadLe32(bytes, 30); }
    std::optional<std::uint16_t> ColorsUsed() const { return qm::ReadLe16(bytes, 46); }
};

// The picture rules' messages: the size warnings (asked OK/Cancel), then the errors of the
// full-screen checks, those of the 16-colour BMP that becomes GRFX, and ours.
inline constexpr char kMsgSizeNot640x480[] =
    "Warning: It may be generated unexpected error \n\tbecause the image Size not be 640x480 .";
inline constexpr char kMsgSizeNotScreen[] =
    "Warning: It may be generated unexpected error \n\tbecause the image Size not be "
    "640x480,\n\t800x600, or 1024x768 .";
inline constexpr char kMsgUnableToOpenPicture[] = "Unable to open image file";
inline constexpr char kMsgErrorOpeningPicture[] = "Error opening image file";
inline constexpr char kMsgErrorReadingPicture[] = "Error reading image file";
inline constexpr char kMsgBmpNotValid[] = "Error: Not a valid BMP file";
inline constexpr char kMsgBmpOnly256[] = "Error: Only 256 color bitmaps are supported";
inline constexpr char kMsgBmpOnlyUncompressed[] = "Error: Only uncompressed bitmaps are supported";
inline constexpr char kMsgOnly256Images[] = "Error: Only 256 color images are supported";
inline constexpr char kMsgBmpOnly16[] = "Error: Only 16 color bitmaps are supported";
inline constexpr char kMsgSizeMustBe640x480[] = "Error: Size of the image must be 640x480";
inline constexpr char kMsgErrorOpeningBmp16[] = "Error opening bmp file";
inline constexpr char kMsgErrorReadingBmp16[] = "Error reading bmp file";
inline constexpr char kMsgBmp16NotValid[] = "Error: Not a valid bmp file";
inline constexpr char kMsgBmp16Only640x80[] = "Error: Only 640*80 16-color bitmaps are supported";
inline constexpr char kMsgBmp16EvenWidth[] = "Error: Only bitmaps with even width supported";
inline constexpr char kMsgBmp16OffScreen[] = "Error: The image wouldn't fit on the screen";
// Messages of ours for pictures the quoted texts do not cover. A picture file longer than
// kLogoMaxBodySize is refused before it is read (code 0 has its own, lower limit).
inline constexpr char kMsgPictureTooLarge[] =
    "Error: The image file is larger than any logo this ROM can hold";
inline constexpr char kMsgBmpOver150K[] = "Error. Doesn't support bmp files larger than 150K";
inline constexpr char kMsgJpegNotJfif[] =
    "Error: Only JFIF JPEG files are supported (the ROM finds a logo by its JFIF segment)";
inline constexpr char kMsgJpegTruncated[] = "Error: The JPEG file ends before its end-of-image marker";
inline constexpr char kMsgPcxNotValid[] = "Error: Not a valid PCX file";
inline constexpr char kMsgPcxNotRle[] = "Error: Only run-length encoded PCX files are supported";
inline constexpr char kMsgPcxTruncated[] = "Error: The PCX file ends before its image data does";
inline constexpr char kMsgPcxNoPalette[] =
    "Error: The PCX file has no 256-colour palette at its end";

// Every message above: what a picture check can say.
inline constexpr const char* kLogoCheckMessages[] = {
    kMsgSizeNot640x480,  kMsgSizeNotScreen,     kMsgUnableToOpenPicture, kMsgErrorOpeningPicture,
    kMsgErrorReadingPicture, kMsgBmpNotValid,   kMsgBmpOnly256,          kMsgBmpOnlyUncompressed,
    kMsgOnly256Images,   kMsgBmpOnly16,         kMsgSizeMustBe640x480,   kMsgErrorOpeningBmp16,
    kMsgErrorReadingBmp16, kMsgBmp16NotValid,   kMsgBmp16Only640x80,     kMsgBmp16EvenWidth,
    kMsgBmp16OffScreen,  kMsgPictureTooLarge,   kMsgBmpOver150K,         kMsgJpegNotJfif,
    kMsgJpegTruncated,   kMsgPcxNotValid,       kMsgPcxNotRle,           kMsgPcxTruncated,
    kMsgPcxNoPalette,
};

class CLogo {
public:
    CLogo();
    virtual ~CLogo() = default;
    CLogo(const CLogo&) = delete;
    CLogo& operator=(const CLogo&) = delete;

    // Checks the picture at `path` as `format` (0 to 4; every picture is code 0 for the small
    // logo, module type LOGO_TYPE_SMALL). Its messages come in the order the check finds them:
    // size warnings to be asked OK/Cancel, then at most one error, which refuses the picture.
    // Not refused: the body (or for code 0 the source BMP) is loaded and width and height set,
    // to be used once every warning is answered OK.
    qm::Outcome CheckPicture(const char* path, LogoFormat format, std::uint8_t logoType);
    // The same for a picture file already read whole (`file` is taken over); the file is not
    // read again.
    qm::Outcome CheckPictureFile(std::vector<std::uint8_t> file, LogoFormat format,
                                 std::uint8_t logoType);

    // For LOGO_GRFX builds the GRFX body from the checked BMP; otherwise the loaded file stays
    // the body. False only when no checked 16-colour BMP is held.
    bool BuildGrfx();

    LogoFormat m_nFormat = LOGO_GRFX;
    // The whole 16-colour BMP read by the GRFX check; points into a buffer CLogo owns.
    const std::uint8_t* m_pSourceBmp = nullptr;
    // The body to hand over: the picture file (codes 1 to 4) or the GRFX body (code 0). CLogo
    // owns the buffer until the next check or its end; receivers copy what they keep.
    std::uint8_t* m_pBody = nullptr;
    std::uint32_t m_nBodySize = 0;
    std::unique_ptr<BmpView> m_pView;
    std::uint16_t m_wLeft = 0;
    std::uint16_t m_wTop = 0;
    std::uint16_t m_wHeader22 = 0x8000;
    std::uint32_t m_dwHeader24 = 0;
    std::array<std::uint8_t, 4> m_dwMakerTag = {0x00, 'Q', 'O', 'Z'};
    std::array<std::uint8_t, 4> m_dwPixelTag = {'N', 'E', 'W', 'L'};
    std::uint16_t m_wTagPrefix = 0;
    std::uint16_t m_wWidth = 0;
    std::uint16_t m_wHeight = 0;
    std::uint16_t m_wColors = 0;

private:
    bool Fail(const char* text);
    bool Warn(const char* text);
    qm::Outcome Finish(bool passed);
    void ReleaseBuffers();
    bool CheckBmpForGrfx(const char* path);  // code 0
    bool CheckBmp256(const char* path);      // code 1
    bool CheckJpeg(const char* path);        // code 2
    bool CheckPcx256(const char* path);      // code 3
    bool CheckBmp16(const char* path);       // code 4
    bool LoadPictureFile(const char* path);
    bool ScanJpegFrame();
    bool RunCheck(const char* path);
    // The picture's bytes into `out`: those given to CheckPictureFile, or the file at `path` up
    // to `limit` bytes. The status tells each failure apart, as a read does.
    RomFileRead Load(const char* path, std::vector<std::uint8_t>& out,
                                  std::uint64_t limit);

    std::optional<std::vector<std::uint8_t>> m_given;  // the file CheckPictureFile was given
    std::vector<std::uint8_t> m_sourceBmp;
    std::vector<std::uint8_t> m_body;
    std::uint32_t m_nPaletteOffset = 0;
    std::uint32_t m_nPixelOffset = 0;
    std::size_t m_nScan = 0;  // read position of the JPEG marker scan
    bool m_bSourceChecked = false;
    std::uint8_t m_nLogoType = LOGO_TYPE_OEM;
    qm::Outcome m_outcome;  // what the check running now has found
};
