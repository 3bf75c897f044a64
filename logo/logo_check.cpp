#include "logo/logo_check.h"

#include "romlib/romlib.h"

namespace {


constexpr std::uint32_t kMaxGrfxSourceBytes = 0x26000;  // 155,648
constexpr std::uint32_t kBmpFieldsEnd = 34;             // through the compression field
constexpr std::uint32_t kPcxFieldsEnd = 12;             // through Ymax
constexpr std::uint32_t kBmpFileHeader = 14;
constexpr std::uint32_t kDefaultPalette = 54;

bool IsStartOfFrame(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A BMP kept as it is must be one the logo load recognises (a "JFIF" in the reserved bytes 6
// to 9 would make it a JPEG) and must hold its info header, colour table and every row: rows
// of ((width x bits + 31) / 32) x 4 bytes, as many as the height says (negative: top-down).
// The pixel offset field is the file's own; the 32-bit width and height decide the rows.
bool BmpWhole(qm::ByteSpan bmp) {
    if (DetectLogoFormat(bmp) != LOGO_BMP) return false;
    const auto info = qm::ReadLe32(bmp, 14);
    const auto width = qm::ReadLe32(bmp, 18);
    const auto height = qm::ReadLe32(bmp, 22);
    const auto bits = qm::ReadLe16(bmp, 28);
    const auto used = qm::ReadLe32(bmp, 46);
    const auto pixels = qm::ReadLe32(bmp, 10);
    if (!info || *info < 40 || !width || !height || !bits || !used || !pixels || *bits > 32)
        return false;
    const auto w = static_cast<std::int32_t>(*width);
    const auto h = static_cast<std::int32_t>(*height);
    if (w < 0 || !qm::InBounds(bmp.size(), kBmpFileHeader, *info)) return false;
    const std::uint64_t colors = *used != 0 ? *used : std::uint64_t{1} << *bits;
    if (!qm::InBounds(bmp.size(), kBmpFileHeader + std::uint64_t{*info}, 4 * colors)) return false;
    const std::uint64_t rowBits = std::uint64_t{static_cast<std::uint32_t>(w)} * *bits;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t rows = h < 0 ? 0 - std::int64_t{h} : std::int64_t{h};
    // As for a picture to convert, the last row needs its pixel bytes, not its padding.
    return rows == 0 || qm::InBounds(bmp.size(), *pixels + (rows - 1) * stride, (rowBits + 7) / 8);
}

// Why the logo load or the screen could not use this 256-colour PCX, or null. The load knows a
// PCX by its manufacturer byte 0x0A and encoding byte 1 (run-length); one plane of 8 bits, rows
// of at least the width, run-length data for every row, and the 769-byte palette (0x0C and 256
// colours) at the end of the file.
const char* PcxProblem(qm::ByteSpan pcx, std::uint16_t width, std::uint16_t height) {
    constexpr std::size_t kHeader = 128;
    constexpr std::size_t kPalette = 769;
    if (pcx.size() < kHeader || pcx[0] != 0x0A) return kMsgPcxNotValid;
    if (pcx[2] != 0x01) return kMsgPcxNotRle;
    if (pcx[65] != 1) return kMsgOnly256Images;
    const std::uint16_t lineBytes = qm::LoadLe16(pcx.data() + 66);
    if (lineBytes < width) return kMsgPcxNotValid;
    const bool palette = pcx.size() >= kHeader + kPalette && pcx[pcx.size() - kPalette] == 0x0C;
    const std::size_t dataEnd = palette ? pcx.size() - kPalette : pcx.size();
    // Count what the run-length data gives, without keeping it.
    const std::uint64_t wanted = std::uint64_t{lineBytes} * height;
    std::uint64_t produced = 0;
    std::size_t at = kHeader;
    while (produced < wanted) {
        if (at >= dataEnd) return kMsgPcxTruncated;
        const std::uint8_t b = pcx[at++];
        if (b >= 0xC0) {
            if (at >= dataEnd) return kMsgPcxTruncated;
            ++at;
            produced += b & 0x3Fu;
        } else {
            ++produced;
        }
    }
    if (!palette) return kMsgPcxNoPalette;
    return nullptr;
}

// True when the JPEG's markers, from the segment whose length field is at `at` (the frame
// header's) on, lead to an end-of-image marker inside the file: segments are stepped over by
// their lengths, the data of a scan is searched for the next marker (0xFF followed by neither
// 0x00 nor a restart code).
bool JpegReachesImageEnd(qm::ByteSpan jpeg, std::size_t at) {
    std::uint8_t code = 0xC0;
    for (;;) {
        const auto length = qm::ReadBe16(jpeg, at);
        if (!length || *length < 2 || !qm::InBounds(jpeg.size(), at, *length)) return false;
        at += *length;
        if (code == 0xDA) {
            // Entropy-coded data: stuffed 0xFF 0x00 and restart markers belong to it.
            for (;;) {
                while (at < jpeg.size() && jpeg[at] != 0xFF) ++at;
                std::size_t next = at;
                while (next < jpeg.size() && jpeg[next] == 0xFF) ++next;
                if (next >= jpeg.size()) return false;
                const std::uint8_t after = jpeg[next];
                if (after != 0x00 && (after < 0xD0 || after > 0xD7)) break;  // a marker
                at = next + 1;
            }
        }
        // The next marker with a length; the end-of-image marker ends the walk.
        for (;;) {
            while (at < jpeg.size() && jpeg[at] != 0xFF) ++at;
            while (at < jpeg.size() && jpeg[at] == 0xFF) ++at;
            if (at >= jpeg.size()) return false;
            code = jpeg[at++];
            if (code == 0xD9) return true;
            if ((code < 0xD0 || code > 0xD7) && code != 0x01) break;
        }
    }
}

}  // namespace

void BmpView::Attach(qm::ByteSpan file) {
    bytes = file;
    nFileSize = static_cast<std::uint32_t>(file.size());
    pFileHeader = At(0);
    pInfoHeader = At(kBmpFileHeader);
    pPalette = At(kDefaultPalette);
    pPixels = nullptr;
}

const std::uint8_t* BmpView::At(std::uint64_t offset) const {
    return offset < bytes.size() ? bytes.data() + offset : nullptr;
}

bool BmpView::HasSignature() const {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

CLogo::CLogo() : m_pView(std::make_unique<BmpView>()) {}

bool CLogo::Fail(const char* text) {
    m_outcome.Refuse(text);
    return false;
}

// A size warning goes into the outcome, to be asked OK/Cancel by the front end in its place
// among the messages; the check goes on as if it were answered OK.
bool CLogo::Warn(const char* text) {
    m_outcome.Warn(text);
    return true;
}

void CLogo::ReleaseBuffers() {
    std::vector<std::uint8_t>().swap(m_sourceBmp);
    std::vector<std::uint8_t>().swap(m_body);
    m_pSourceBmp = nullptr;
    m_pBody = nullptr;
    m_nBodySize = 0;
    m_pView->Reset();
    m_bSourceChecked = false;
}

qm::Outcome CLogo::CheckPicture(const char* path, LogoFormat format, std::uint8_t logoType) {
    ReleaseBuffers();
    m_given.reset();
    m_nLogoType = logoType;
    m_nFormat = logoType == LOGO_TYPE_SMALL ? LOGO_GRFX : format;
    return Finish(RunCheck(path));
}

qm::Outcome CLogo::CheckPictureFile(std::vector<std::uint8_t> file, LogoFormat format,
                                    std::uint8_t logoType) {
    ReleaseBuffers();
    m_given = std::move(file);
    m_nLogoType = logoType;
    m_nFormat = logoType == LOGO_TYPE_SMALL ? LOGO_GRFX : format;
    const bool passed = RunCheck("");
    m_given.reset();
    return Finish(passed);
}

qm::Outcome CLogo::Finish(bool passed) {
    qm::Outcome outcome = std::move(m_outcome);
    m_outcome = {};
    // A check that fails without a message of its own (an unknown code, a JPEG without its frame
    // header) is still refused.
    if (!passed) outcome.Refuse();
    return outcome;
}

RomFileRead CLogo::Load(const char* path, std::vector<std::uint8_t>& out, std::uint64_t limit) {
    if (!m_given) return RomReadWholeFile(path, out, limit);
    out = std::move(*m_given);
    m_given.reset();
    if (out.empty()) return RomFileRead::kEmpty;
    if (out.size() > limit) {
        out.clear();
        return RomFileRead::kTooLarge;
    }
    return RomFileRead::kOk;
}

bool CLogo::RunCheck(const char* path) {
    switch (m_nFormat) {
        case LOGO_GRFX: return CheckBmpForGrfx(path);
        case LOGO_BMP: return CheckBmp256(path);
        case LOGO_JPEG: return CheckJpeg(path);
        case LOGO_PCX: return CheckPcx256(path);
        case LOGO_BMP16: return CheckBmp16(path);
        default: return false;  // no check for an unknown code, so no body to hand over
    }
}

bool CLogo::LoadPictureFile(const char* path) {
    switch (Load(path, m_body, kLogoMaxBodySize)) {
        case RomFileRead::kOk: break;
        case RomFileRead::kOpenFailed: return Fail(kMsgUnableToOpenPicture);
        case RomFileRead::kEmpty: return Fail(kMsgErrorOpeningPicture);
        case RomFileRead::kTooLarge: return Fail(kMsgPictureTooLarge);
        case RomFileRead::kReadFailed: return Fail(kMsgErrorReadingPicture);
    }
    m_pBody = m_body.data();
    m_nBodySize = static_cast<std::uint32_t>(m_body.size());
    return true;
}

bool CLogo::CheckBmp256(const char* path) {
    if (!LoadPictureFile(path)) return false;
    BmpView& view = *m_pView;
    view.Attach(m_body);
    if (!view.HasSignature() || m_body.size() < kBmpFieldsEnd)
        return Fail(kMsgBmpNotValid);
    if (*view.BitCount() != 8) return Fail(kMsgBmpOnly256);
    if (*view.Compression() != 0) return Fail(kMsgBmpOnlyUncompressed);
    if (!BmpWhole(m_body)) return Fail(kMsgBmpNotValid);
    m_wWidth = *view.Width();
    m_wHeight = *view.Height();
    if (!(m_wWidth == 640 && m_wHeight == 480) && !Warn(kMsgSizeNot640x480)) return false;
    return true;
}

bool CLogo::CheckBmp16(const char* path) {
    if (!LoadPictureFile(path)) return false;
    BmpView& view = *m_pView;
    view.Attach(m_body);
    if (!view.HasSignature() || m_body.size() < kBmpFieldsEnd)
        return Fail(kMsgBmpNotValid);
    if (*view.BitCount() != 4) return Fail(kMsgBmpOnly16);
    if (*view.Compression() != 0) return Fail(kMsgBmpOnlyUncompressed);
    if (!BmpWhole(m_body)) return Fail(kMsgBmpNotValid);
    m_wWidth = *view.Width();
    m_wHeight = *view.Height();
    // Only a picture that matches the screen in neither direction is warned about.
    if (m_wWidth != 640 && m_wHeight != 480 && !Warn(kMsgSizeNot640x480)) return false;
    if (m_wWidth > 640 || m_wHeight > 480) return Fail(kMsgSizeMustBe640x480);
    return true;
}

bool CLogo::CheckPcx256(const char* path) {
    if (!LoadPictureFile(path)) return false;
    if (m_body.size() < kPcxFieldsEnd || m_body[3] != 8)
        return Fail(kMsgOnly256Images);
    const qm::ByteSpan pcx = m_body;
    m_wWidth = static_cast<std::uint16_t>(*qm::ReadLe16(pcx, 8) - *qm::ReadLe16(pcx, 4) + 1);
    m_wHeight = static_cast<std::uint16_t>(*qm::ReadLe16(pcx, 10) - *qm::ReadLe16(pcx, 6) + 1);
    if (const char* problem = PcxProblem(pcx, m_wWidth, m_wHeight)) return Fail(problem);
    if (!(m_wWidth == 640 && m_wHeight == 480) && !Warn(kMsgSizeNot640x480)) return false;
    return true;
}

bool CLogo::CheckJpeg(const char* path) {
    if (!LoadPictureFile(path)) return false;
    if (!ScanJpegFrame()) return false;
    // The logo load knows a JPEG by the JFIF segment that opens it.
    if (DetectLogoFormat(m_body) != LOGO_JPEG) return Fail(kMsgJpegNotJfif);
    if (!JpegReachesImageEnd(m_body, m_nScan)) return Fail(kMsgJpegTruncated);
    const bool known = (m_wWidth == 640 && m_wHeight == 480) ||
                       (m_wWidth == 1024 && m_wHeight == 768) ||
                       (m_wWidth == 800 && m_wHeight == 600);
    if (!known && !Warn(kMsgSizeNotScreen)) return false;
    return true;
}

bool CLogo::ScanJpegFrame() {
    const qm::ByteSpan jpeg = m_body;
    // Byte 0 is not tested; byte 1 is the start-of-image code.
    if (jpeg.size() < 2 || jpeg[1] != 0xD8) return false;
    m_nScan = 2;
    for (;;) {
        while (m_nScan < jpeg.size() && jpeg[m_nScan] != 0xFF) ++m_nScan;
        while (m_nScan < jpeg.size() && jpeg[m_nScan] == 0xFF) ++m_nScan;
        if (m_nScan >= jpeg.size()) return false;
        const std::uint8_t code = jpeg[m_nScan++];
        if (IsStartOfFrame(code)) {
            // Length, precision, height, width, components: all must be there.
            if (!qm::InBounds(jpeg.size(), m_nScan, 8)) return false;
            m_wHeight = *qm::ReadBe16(jpeg, m_nScan + 3);
            m_wWidth = *qm::ReadBe16(jpeg, m_nScan + 5);
            return true;
        }
        if (code == 0xD9 || code == 0xDA) return false;
        const auto length = qm::ReadBe16(jpeg, m_nScan);
        if (!length || *length < 2 || !qm::InBounds(jpeg.size(), m_nScan, *length)) return false;
        m_nScan += *length;
    }
}

bool CLogo::CheckBmpForGrfx(const char* path) {
    switch (Load(path, m_sourceBmp, kMaxGrfxSourceBytes)) {
        case RomFileRead::kOk: break;
        case RomFileRead::kOpenFailed: return Fail(kMsgUnableToOpenPicture);
        case RomFileRead::kEmpty: return Fail(kMsgErrorOpeningBmp16);
        case RomFileRead::kTooLarge:
            return Fail(kMsgBmpOver150K);
        case RomFileRead::kReadFailed: return Fail(kMsgErrorReadingBmp16);
    }
    m_pSourceBmp = m_sourceBmp.data();
    BmpView& view = *m_pView;
    view.Attach(m_sourceBmp);
    const std::uint64_t fileSize = m_sourceBmp.size();

    // The colour table follows the info header, whose size tells which of the three headers
    // in use (40, 108 or 124 bytes) it is; the file must hold all of it.
    if (!view.HasSignature() || !view.InfoHeaderSize()) return Fail(kMsgBmp16NotValid);
    const std::uint32_t infoSize = *view.InfoHeaderSize();
    if ((infoSize != 40 && infoSize != 108 && infoSize != 124) ||
        !qm::InBounds(fileSize, kBmpFileHeader, infoSize))
        return Fail(kMsgBmp16NotValid);
    if (*view.BitCount() != 4) return Fail(kMsgBmp16Only640x80);
    if (*view.Compression() != 0) return Fail(kMsgBmpOnlyUncompressed);
    m_wWidth = *view.Width();
    m_wHeight = *view.Height();
    if (m_wWidth % 2 != 0) return Fail(kMsgBmp16EvenWidth);
    m_wLeft = 0;
    m_wTop = 0;
    const std::uint16_t maxHeight = m_nLogoType == LOGO_TYPE_SMALL ? 80 : 480;
    if (m_wWidth > 640 || m_wHeight > maxHeight)
        return Fail(kMsgBmp16OffScreen);
    m_wColors = *view.ColorsUsed();
    if (m_wColors == 0) m_wColors = 16;

    // A 16-colour picture has at most 16 colours, and its colour table and rows must lie
    // inside the file.
    m_nPaletteOffset = kBmpFileHeader + infoSize;
    m_nPixelOffset = *view.PixelOffset();
    const std::uint32_t stride = grfx::BmpStride4(m_wWidth);
    const bool rowsInside =
        m_wHeight == 0 ||
        qm::InBounds(fileSize, m_nPixelOffset + std::uint64_t{m_wHeight - 1u} * stride,
                     m_wWidth / 2u);
    if (m_wColors > 16 || !qm::InBounds(fileSize, m_nPaletteOffset, 4u * m_wColors) ||
        !rowsInside)
        return Fail(kMsgBmp16NotValid);
    view.pPalette = view.At(m_nPaletteOffset);
    view.pPixels = view.At(m_nPixelOffset);
    m_bSourceChecked = true;
    return true;
}

bool CLogo::BuildGrfx() {
    if (m_nFormat != LOGO_GRFX) return true;
    if (!m_bSourceChecked) return false;
    grfx::BmpSource source;
    source.file = m_sourceBmp;
    source.paletteOffset = m_nPaletteOffset;
    source.pixelOffset = m_nPixelOffset;
    source.width = m_wWidth;
    source.height = m_wHeight;
    source.colors = m_wColors;
    grfx::GrfxConstants constants;
    constants.left = m_wLeft;
    constants.top = m_wTop;
    constants.header22 = m_wHeader22;
    constants.header24 = m_dwHeader24;
    constants.makerTag = m_dwMakerTag;
    constants.tagPrefix = m_wTagPrefix;
    constants.pixelTag = m_dwPixelTag;
    if (!grfx::BuildGrfxBody(source, constants, m_body)) return false;
    m_pBody = m_body.data();
    m_nBodySize = static_cast<std::uint32_t>(m_body.size());
    return true;
}
