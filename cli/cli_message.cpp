#include "cli/cli_message.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "app/ccl.h"
#include "cli/cli_common.h"
#include "cli/cli_info.h"
#include "common/bytes.h"
#include "logo/logo_check.h"
#include "picture/picture_format.h"
#include "platform/terminal_message_box.h"
#include "romlib/rom_status_text.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

constexpr char kW1Start[] = "Warning: It may be generated unexpected error because the image Size not be 640x480 .";
constexpr char kW2Start[] = "Warning: It may be generated unexpected error because the image Size not be 640x480,";

// What the picture's header says, read from its first bytes.
struct Header {
    picture::Format format = picture::Format::kUnknown;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uintmax_t> fileSize;
    PictureFacts facts;
    std::optional<std::uint16_t> bmpBits;
    std::optional<std::uint32_t> bmpCompression;
};

Header ReadHeader(const std::string& path) {
    Header h;
    if (path.empty()) return h;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) h.fileSize = size;
    // A JPEG's frame header may follow large segments: up to 1 MiB is read for it.
    h.bytes.resize(1u << 20);
    h.bytes.resize(RomReadFileHead(path.c_str(), h.bytes));
    h.format = picture::SniffFormat(h.bytes);
    switch (h.format) {
        case picture::Format::kBmp:
            h.facts = ReadPictureFacts(h.bytes, LOGO_BMP);
            h.bmpBits = qm::ReadLe16(h.bytes, 28);
            h.bmpCompression = qm::ReadLe32(h.bytes, 30);
            break;
        case picture::Format::kJpeg: h.facts = ReadPictureFacts(h.bytes, LOGO_JPEG); break;
        case picture::Format::kPcx: h.facts = ReadPictureFacts(h.bytes, LOGO_PCX); break;
        default: break;
    }
    return h;
}

std::string Size(const Header& h) {
    if (!h.facts.width || !h.facts.height) return {};
    return std::to_string(*h.facts.width) + "x" + std::to_string(*h.facts.height);
}

bool StartsWith(const std::string& text, std::string_view start) { return text.starts_with(start); }

// "0x231D9C" -> 2301340: the number of a text like "exceeded 231D9Ch Bytes".
std::optional<std::uint32_t> HexBefore(const std::string& text, std::string_view tail) {
    const auto end = text.find(tail);
    if (end == std::string::npos) return std::nullopt;
    auto start = end;
    while (start > 0 && std::isxdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == end) return std::nullopt;
    return static_cast<std::uint32_t>(std::strtoul(text.substr(start, end - start).c_str(), nullptr, 16));
}

std::string Joined(const std::string& facts, const std::string& help) {
    if (facts.empty() && help.empty()) return {};
    if (facts.empty()) return " (" + help + ")";
    if (help.empty()) return " (" + facts + ")";
    return " (" + facts + "; " + help + ")";
}

}  // namespace

std::string MessageFacts(const std::string& text, const std::string& picture, std::uint8_t type) {
    const bool small = type == LOGO_TYPE_SMALL;
    const Header h = ReadHeader(picture);
    const std::string size = Size(h);
    const std::string convert = "--convert makes one that fits";
    const std::string depth =
        h.bmpBits ? "the BMP has " + std::to_string(*h.bmpBits) +
                        (*h.bmpBits == 1 ? " bit per pixel" : " bits per pixel")
                  : std::string();
    // A BMP cut short: the rows its header describes end past the end of the file. A row is
    // below 2^46 bytes (a 32-bit width, a 16-bit depth), but rows times a 32-bit height may pass
    // 2^64: the end is then held at the largest figure.
    std::string cut;
    if (h.bmpBits && h.facts.width && h.facts.height && h.fileSize) {
        const auto offset = qm::ReadLe32(h.bytes, 10);
        const std::uint64_t row = (std::uint64_t{*h.facts.width} * *h.bmpBits + 31) / 32 * 4;
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t need =
            !offset ? 0
            : row != 0 && *h.facts.height > (kMost - *offset) / row ? kMost
                                                                    : *offset + row * *h.facts.height;
        if (need > *h.fileSize)
            cut = "the file has " + std::to_string(*h.fileSize) + " bytes, its rows end at byte " +
                  std::to_string(need);
    }
    const std::string content =
        h.format == picture::Format::kUnknown
            ? std::string("the content is no picture format known here")
            : "the content is " + std::string(picture::FormatName(h.format));
    const std::string fileBytes =
        h.fileSize ? "the file has " + std::to_string(*h.fileSize) + " bytes" : std::string();

    if (text == kMsgNotValidBmp || text == kMsgBmp16NotValid) {
        if (h.format == picture::Format::kBmp && !cut.empty()) return Joined(cut, convert);
        if (h.format == picture::Format::kBmp)
            return Joined(depth + (small ? "; the small logo takes a 16-colour (4-bit) BMP"
                                         : "; the full-screen logo takes a 4-bit or 8-bit BMP"),
                          convert);
        return Joined(content, h.format == picture::Format::kUnknown ? "" : "--convert takes it");
    }
    if (text == kMsgUnknownPictureType)
        return Joined(content, h.format == picture::Format::kUnknown ? "" : "--convert takes it");
    if (text == kMsgBmpOnly256 || text == kMsgBmpOnly16 || text == kMsgBmp16Only640x80)
        return Joined(h.format == picture::Format::kBmp ? depth : content, convert);
    if (text == kMsgBmpOnlyUncompressed)
        return Joined(h.bmpCompression ? "compression " + std::to_string(*h.bmpCompression) +
                                             ", 0 is none"
                                       : std::string(),
                      convert);
    if (text == kMsgBmp16EvenWidth)
        return Joined(h.facts.width ? "the picture is " + std::to_string(*h.facts.width) +
                                          " pixels wide"
                                    : std::string(),
                      convert);
    if (text == kMsgBmp16OffScreen || text == kMsgSizeMustBe640x480)
        return Joined((size.empty() ? std::string() : "the picture is " + size + ", ") +
                          (small ? "the small logo takes at most 640x80"
                                 : "the full-screen logo at most 640x480"),
                      convert);
    if (text == kMsgOnly256Images)
        return Joined(h.bytes.size() > 3 ? "the PCX has " + std::to_string(h.bytes[3]) +
                                               (h.bytes[3] == 1 ? " bit per pixel" : " bits per pixel")
                                         : std::string(),
                      convert);
    if (text == kMsgBmpOver150K)
        return Joined(fileBytes + (fileBytes.empty() ? "" : ", ") + "the limit is 155648", convert);
    if (text == kMsgPictureTooLarge)
        return Joined(fileBytes + (fileBytes.empty() ? "" : ", ") + "the limit is " +
                          std::to_string(kLogoMaxBodySize),
                      convert);
    if (text == kMsgErrorOpeningBmp || text == kMsgErrorOpeningPicture)
        return Joined("the file is empty", "");
    if (text == kMsgUnableToOpenImage || text == kMsgErrorReadingBmp ||
        text == kMsgErrorReadingPicture) {
        // The reason the file cannot be read, asked without waiting on a pipe.
        const int fd = ::open(picture.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return {};
        }
        return Joined(std::strerror(errno), "");
    }
    if (StartsWith(text, kW1Start))
        return Joined(size.empty() ? std::string() : "the picture is " + size,
                      "--yes goes on; --convert makes a 640x480 one");
    if (StartsWith(text, kW2Start))
        return Joined(size.empty() ? std::string() : "the picture is " + size,
                      "--yes goes on; --convert --as jpeg --size makes one of these sizes");
    if (StartsWith(text, "Error !! ROM space isn't enough")) {
        const auto over = HexBefore(text, "h Bytes");
        return Joined(over ? "the stored logo needs " + std::to_string(*over) +
                                 " bytes more than the ROM has free"
                           : std::string(),
                      "'quilmark-cli info' shows the free space; --convert makes a smaller picture");
    }
    if (StartsWith(text, "Error !! Rebuild of the ROM failed (status")) {
        const auto status = HexBefore(text, "h).");
        return Joined(status ? RomStatusText(*status) : std::string(), "");
    }
    if (text == kMsgPcxNotValid || text == kMsgPcxNotRle || text == kMsgPcxTruncated ||
        text == kMsgPcxNoPalette || text == kMsgJpegNotJfif || text == kMsgJpegTruncated)
        return Joined(fileBytes, convert);
    return {};
}

platform::MessageResult CliMessageBox::Show(const platform::MessageRequest& request) {
    ++shown_;
    const std::string text = platform::TerminalMessageBox::OneLine(request.text);
    platform::MessageRequest line = request;
    line.text = text + MessageFacts(text, picture_, type_);
    NoteFailure(line.text);
    const std::string who = file_.empty() ? std::string(kProgram) : kProgram + (": " + file_);
    platform::TerminalMessageBox box = platform::TerminalMessageBox::ForProcess(who, assumeYes_);
    return box.Show(line);
}

}  // namespace cli
