#include "cli/cli_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "common/bytes.h"
#include "grfx/grfx.h"
#include "romlib/rom_layout.h"

namespace cli {
namespace {

// The attribute makes the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // One call yields at most 511 characters. A longer line loses its tail, newline included, so
    // long output is built from several calls.
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length the whole text would have had, not what was written: for 600
    // characters n is 600, but only 511 are in the buffer.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A fixed char array that need not be terminated.
std::string_view BoundedText(const char* text, std::size_t capacity) {
    // The search ends at the capacity, so a name that fills its array is taken whole and nothing
    // after it is read. The view points into the caller's array and must not outlive it.
    const auto end = std::find(text, text + capacity, '\0');
    return std::string_view(text, static_cast<std::size_t>(end - text));
}

// Printable form for the table: bytes outside printable ASCII become '.'.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // One byte is replaced by one character, so the length stays the same and the padded table
        // columns still line up.
        if (u < 0x20 || u >= 0x7F) c = '.';
    }
    return out;
}

const char* FormatName(std::optional<std::uint8_t> format) { return LogoFormatName(format); }

const char* BlockKindName(std::uint8_t kind) {
    static constexpr const char* kKinds[] = {"NCB", "EBB", "BBFS"};
    // The bound is the length of kKinds and has to grow with it. Kind 3 and above give "?", never
    // null, so the result can go straight to %s.
    return kind < 3 ? kKinds[kind] : "?";
}

std::string DateTimeText(const platform::LocalDateTime& t) {
    return Format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
}

// JPEG: the frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives height and width.
PictureFacts JpegFacts(std::span<const std::uint8_t> b) {
    PictureFacts facts;
    // Starts after the two-byte start-of-image marker, which is not itself checked. A picture that
    // ends or goes out of step before a frame header leaves the facts empty.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) break;
        const std::uint8_t marker = b[at + 1];
        // A marker may be preceded by any number of FF fill bytes, so step one byte and look
        // again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // JPEG lengths are big-endian and count their own two bytes but not the two of the marker.
        const std::size_t length = static_cast<std::size_t>(b[at + 2] << 8 | b[at + 3]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // The segment holds marker, length, one byte of sample precision, then height and
            // width, so the last byte needed is at + 8. Height comes first: 01 E0 02 80 is 480
            // high and 640 wide.
            if (at + 9 > b.size()) break;
            facts.height = static_cast<std::uint32_t>(b[at + 5] << 8 | b[at + 6]);
            facts.width = static_cast<std::uint32_t>(b[at + 7] << 8 | b[at + 8]);
            break;
        }
        if (marker == 0xDA || length < 2) break;  // image data before any frame header
        // With FF E0 00 10 at offset 2 the length is 16, and the next marker is expected at 2 + 2
        // + 16 = 20. The check above keeps lengths below 2 out, as they could not cover their own
        // field.
        at += 2 + length;
    }
    return facts;
}

}  // namespace

const char* LogoFormatName(std::optional<std::uint8_t> format) {
    if (!format) return nullptr;
    switch (*format) {
        case 0: return "GRFX";
        case 1: return "BMP";
        case 2: return "JPEG";
        case 3: return "PCX";
        // Shares its name with format 1, so a name cannot be turned back into one format number.
        // ReadPictureFacts reads both with the same offsets.
        case 4: return "BMP";
        default: return nullptr;
    }
}

const char* ModuleTypeName(std::uint8_t type) {
    switch (type) {
        case 0x0C: return "text";
        case 0x0E: return "full-screen logo";
        case 0x15: return "descriptor table";
        case 0x1A: return "small logo";
        case 0x20: return "alias target";
        case 0x80: return "build records";
        // Callers must expect null for other types: the table prints "-" and the JSON has null.
        default: return nullptr;
    }
}

PictureFacts ReadPictureFacts(std::span<const std::uint8_t> body, std::uint8_t format) {
    PictureFacts facts;
    // Copies a value only when the read gave one, so a header cut short leaves just the fields it
    // lacks empty.
    auto set = [](std::optional<std::uint32_t>& field, auto value) {
        if (value) field = static_cast<std::uint32_t>(*value);
    };
    switch (format) {
        case 0:  // GRFX
            set(facts.width, qm::ReadLe16(body, grfx::kWidth));
            set(facts.height, qm::ReadLe16(body, grfx::kHeight));
            set(facts.colours, qm::ReadLe16(body, grfx::kColors));
            break;
        case 1:
        case 4: {  // BMP: a negative height is a top-down picture
            const auto width = qm::ReadLe32(body, 18), height = qm::ReadLe32(body, 22);
            if (width) facts.width = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(*width)));
            // Widened to 64 bits before abs, because the lowest 32-bit value has no positive
            // counterpart in 32 bits. FFFFFE20h is -480 and is reported as 480.
            if (height) facts.height = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(*height))));
            const auto bits = qm::ReadLe16(body, 28);
            const auto used = qm::ReadLe32(body, 46);
            // Above 8 bits there is no palette size to report, so colours stays empty. Otherwise
            // the header's count is used when it is neither 0 nor too large: 4 bits with 10 used
            // gives 10, 4 bits with 0 used gives 16, and 8 bits with 300 used gives 256.
            if (bits && *bits <= 8)
                facts.colours = used && *used != 0 && *used < (1u << *bits) ? *used : 1u << *bits;
            break;
        }
        case 2:
            facts = JpegFacts(body);
            break;
        case 3: {  // PCX: the window's corners, bits per pixel times planes
            const auto x0 = qm::ReadLe16(body, 4), y0 = qm::ReadLe16(body, 6);
            const auto x1 = qm::ReadLe16(body, 8), y1 = qm::ReadLe16(body, 10);
            // Both corners belong to the picture, hence the added 1: columns 0 to 639 are 640
            // wide. A right edge left of the left edge leaves the width empty instead of wrapping
            // round to a huge number.
            if (x0 && x1 && *x1 >= *x0) facts.width = *x1 - *x0 + 1u;
            if (y0 && y1 && *y1 >= *y0) facts.height = *y1 - *y0 + 1u;
            // The plane count is byte 65, so at least 66 bytes are needed before it can be read.
            if (body.size() > 65) {
                const unsigned depth = unsigned{body[3]} * body[65];
                // 1 bit in 4 planes makes a depth of 4 and 16 colours; 8 bits in 3 planes make 24,
                // which is true colour and leaves the field empty.
                if (depth >= 1 && depth <= 8) facts.colours = 1u << depth;
            }
            break;
        }
        default:
            break;
    }
    return facts;
}

namespace {

std::size_t ModuleCount(const RomImage& image) {
    return std::min<std::size_t>(image.moduleCount, kRomMaxModules);
}

// Builds the line piece by piece and leaves out what is unknown. A known picture reads like "GRFX
// 136x84, 16 colours; 2048 bytes stored"; the size appears only when width and height are both
// there.
std::string LogoLine(const char* label, const LogoState& logo) {
    if (!logo.present) return Format("  %-18s not present\n", label);
    const char* name = FormatName(logo.format);
    std::string line = Format("  %-18s %s", label, name != nullptr ? name : "unknown format");
    const PictureFacts& p = logo.picture;
    if (p.width && p.height) line += Format(" %ux%u", *p.width, *p.height);
    if (p.colours) line += Format(", %u colours", *p.colours);
    line += Format("; %u bytes %s", logo.storedSize, logo.compressed ? "compressed" : "stored");
    if (logo.largestStored) line += Format(", at most %u fit", *logo.largestStored);
    return line + "\n";
}

}  // namespace

std::optional<std::uint32_t> SignatureSlotOffset(const RomImage& image) {
    if (image.romData.empty() || image.signature == nullptr) return std::nullopt;
    const auto at = reinterpret_cast<std::uintptr_t>(image.signature);
    const auto start = reinterpret_cast<std::uintptr_t>(image.romData.data());
    if (at < start + rom_layout::kSlotSignature || at - start >= image.romSize) return std::nullopt;
    return static_cast<std::uint32_t>(at - start - rom_layout::kSlotSignature);
}

std::string InfoText(const RomImage& image, const RomFacts& facts) {
    const LogoSummary& logos = facts.logos;
    std::string out;
    const auto slot = SignatureSlotOffset(image);
    out += Format("ROM size          %u bytes (%Xh)\n", image.romSize, image.romSize);
    out += Format("address bias      %Xh\n", image.addressBias);
    out += Format("links             %s\n", image.flatLinks ? "flat (file offsets)" : "segment:offset");
    out += Format("layout            %s\n", image.extendedLayout ? "extended" : "simple");
    out += slot ? Format("signature slot    %Xh\n", *slot) : std::string("signature slot    none\n");
    out += Format("version           %s\n",
                  Printable(BoundedText(image.versionText, sizeof image.versionText)).c_str());
    out += Format("boot block        %Xh bytes, extended boot block %Xh, pad below %Xh, "
                  "boot region %Xh\n",
                  image.bootBlockSize, image.ebbSize, image.padBelowBoot, image.bootRegionSize);
    out += facts.stamp ? Format("build stamp       %s (%s)\n", facts.stamp->text.c_str(),
                                DateTimeText(facts.stamp->time).c_str())
                       : std::string("build stamp       none readable\n");
    out += facts.sumFailures.empty()
               ? Format("checksums         all %u hold\n", facts.sumsChecked)
               : Format("checksums         %zu of %u fail (see 'quilmark-cli verify')\n",
                        facts.sumFailures.size(), facts.sumsChecked);
    out += facts.freeBytes ? Format("free space        %u bytes (%Xh): the logo can grow by that much\n",
                                    *facts.freeBytes, *facts.freeBytes)
                           : std::string("free space        unknown (no logo, or the ROM does not rebuild as it is)\n");

    out += Format("\nModules (%zu)\n", ModuleCount(image));
    out += "  index type  id_a  id_b      size  form        unpacked  offset    block     "
           "fixed     align  alias  part  name\n";
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        const ModuleRecord& m = image.modules[i];
        const std::string block = Printable(BoundedText(m.blockName, sizeof m.blockName));
        const std::string fixed = m.fixedAddress == 0             ? "-"
                                  : m.fixedAddress == 0xFFFFFFFFu ? "listed"
                                                                  : Format("%Xh", m.fixedAddress);
        const char* typeName = ModuleTypeName(m.header.type);
        out += Format("  %5zu %02Xh  %04X  %04X %9u  %-10s %9u  %-8s  %-8s  %-8s  %5u  %-5s  %-4u  %s\n",
                      i, m.header.type, m.header.idA, m.header.idB, m.header.size,
                      m.isCompressed ? "compressed" : "stored", m.unpackedSize,
                      Format("%Xh", m.romOffset).c_str(), block.empty() ? "-" : block.c_str(),
                      fixed.c_str(), m.alignment, m.isAlias ? "yes" : "no", m.partState,
                      typeName != nullptr ? typeName : "-");
    }

    // Modules that cannot be read as they should be: their bodies are not shown as sound.
    std::string damaged;
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        if (const auto why = RomModuleDamage(image.modules[i]))
            damaged += Format("  %5zu %02Xh  %s\n", i, image.modules[i].header.type, why->c_str());
    }
    if (!damaged.empty()) out += "\nDamaged modules\n" + damaged;

    out += Format("\nBoot blocks (%zu)\n", image.bootBlockCount());
    if (image.bootBlockCount() != 0) out += "  name              kind  offset    size      modules\n";
    for (const BootBlockRecord& b : image.bootBlocks) {
        out += Format("  %-16s  %-4s  %-8s  %-8s  %u\n",
                      Printable(BoundedText(b.name, sizeof b.name)).c_str(),
                      BlockKindName(b.kind), Format("%Xh", b.offset).c_str(),
                      Format("%Xh", b.size).c_str(), b.moduleCount);
    }

    out += Format("\nAreas (%zu)\n", image.areaCount());
    if (image.areaCount() != 0) out += "  offset    size      fill  data\n";
    for (const AreaRecord& a : image.areas) {
        out += Format("  %-8s  %-8s  %02Xh   %s\n", Format("%Xh", a.offset).c_str(),
                      Format("%Xh", a.size).c_str(), a.fillValue,
                      !a.data.empty() ? "bytes" : "repeated word");
    }

    out += "\nLogos\n";
    out += LogoLine("full-screen (0Eh)", logos.oem);
    out += LogoLine("small (1Ah)", logos.small);
    return out;
}

nlohmann::ordered_json InfoJson(const RomImage& image, const RomFacts& facts) {
    using Json = nlohmann::ordered_json;
    // Names come from ROM bytes: each byte is the character of that code point (Latin-1), so
    // the text is valid UTF-8 whatever the ROM holds; control characters come out escaped.
    auto text = [](std::string_view bytes) {
        std::string out;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                out += c;
            } else {
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        return out;
    };
    Json out;
    out["rom_size"] = image.romSize;
    out["address_bias"] = image.addressBias;
    out["flat_links"] = image.flatLinks != 0;
    out["layout"] = image.extendedLayout ? "extended" : "simple";
    const auto slot = SignatureSlotOffset(image);
    out["signature_offset"] = slot ? Json(*slot) : Json(nullptr);
    out["version"] = text(BoundedText(image.versionText, sizeof image.versionText));
    out["boot_block_size"] = image.bootBlockSize;
    out["ebb_size"] = image.ebbSize;
    out["pad_below_boot"] = image.padBelowBoot;
    out["boot_region_size"] = image.bootRegionSize;
    if (facts.stamp)
        out["stamp"] = {{"text", facts.stamp->text}, {"date_time", DateTimeText(facts.stamp->time)}};
    else
        out["stamp"] = nullptr;
    out["checksums"] = {{"ok", facts.sumFailures.empty()},
                        {"checked", facts.sumsChecked},
                        {"failed", facts.sumFailures.size()}};
    out["free_bytes"] = facts.freeBytes ? Json(*facts.freeBytes) : Json(nullptr);

    Json modules = Json::array();
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        const ModuleRecord& m = image.modules[i];
        modules.push_back({{"index", i},
                           {"type", m.header.type},
                           {"id_a", m.header.idA},
                           {"id_b", m.header.idB},
                           {"size", m.header.size},
                           {"compressed", m.isCompressed != 0},
                           {"unpacked_size", m.unpackedSize},
                           {"rom_offset", m.romOffset},
                           {"block", text(BoundedText(m.blockName, sizeof m.blockName))},
                           {"fixed_address", m.fixedAddress},
                           {"alignment", m.alignment},
                           {"alias", m.isAlias != 0},
                           {"part_state", m.partState},
                           {"type_name", ModuleTypeName(m.header.type) != nullptr
                                             ? Json(ModuleTypeName(m.header.type))
                                             : Json(nullptr)},
                           {"damaged", RomModuleDamage(m).has_value()}});
    }
    out["modules"] = std::move(modules);
    Json blocks = Json::array();
    for (const BootBlockRecord& b : image.bootBlocks) {
        blocks.push_back({{"name", text(BoundedText(b.name, sizeof b.name))},
                          {"kind", b.kind},
                          {"offset", b.offset},
                          {"size", b.size},
                          {"module_count", b.moduleCount},
                          {"kind_name", BlockKindName(b.kind)}});
    }
    out["boot_blocks"] = std::move(blocks);
    Json areas = Json::array();
    for (const AreaRecord& a : image.areas) {
        areas.push_back({{"offset", a.offset},
                         {"size", a.size},
                         {"fill", a.fillValue},
                         {"has_data", !a.data.empty()}});
    }
    out["areas"] = std::move(areas);
    auto optional = [](const std::optional<std::uint32_t>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    auto logo = [&](const LogoState& state) {
        const char* name = FormatName(state.format);
        Json entry = {{"present", state.present},
                      {"format", state.present && name != nullptr ? Json(name) : Json(nullptr)}};
        if (!state.present) return entry;
        entry["width"] = optional(state.picture.width);
        entry["height"] = optional(state.picture.height);
        entry["colours"] = optional(state.picture.colours);
        entry["stored_size"] = state.storedSize;
        entry["compressed"] = state.compressed;
        entry["largest_stored_size"] = optional(state.largestStored);
        return entry;
    };
    out["logos"] = {{"oem", logo(facts.logos.oem)}, {"small", logo(facts.logos.small)}};
    return out;
}

}  // namespace cli
