#include "cli/cli_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "common/bytes.h"
#include "romlib/rom_layout.h"

namespace cli {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A fixed char array that need not be terminated.
std::string_view BoundedText(const char* text, std::size_t capacity) {
    const auto end = std::find(text, text + capacity, '\0');
    return std::string_view(text, static_cast<std::size_t>(end - text));
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            // Names come from ROM bytes: anything outside printable ASCII is escaped.
            out += Format("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Printable form for the table: bytes outside printable ASCII become '.'.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '.';
    }
    return out;
}

const char* FormatName(std::optional<std::uint8_t> format) {
    if (!format) return nullptr;
    switch (*format) {
        case 0: return "GRFX";
        case 1: return "BMP";
        case 2: return "JPEG";
        case 3: return "PCX";
        case 4: return "BMP";
        default: return nullptr;
    }
}

std::size_t ModuleCount(const RomImage& image) {
    return std::min<std::size_t>(image.moduleCount, kRomMaxModules);
}
std::size_t BlockCount(const RomImage& image) {
    return std::min<std::size_t>(image.bootBlockCount, kRomMaxBootBlocks);
}
std::size_t AreaCount(const RomImage& image) {
    return std::min<std::size_t>(image.areaCount, kRomMaxAreas);
}

std::string LogoLine(const char* label, const LogoState& logo) {
    if (!logo.present) return Format("  %-22s not present\n", label);
    const char* name = FormatName(logo.format);
    return Format("  %-22s present, %s\n", label, name != nullptr ? name : "unknown format");
}

std::string LogoJson(const LogoState& logo) {
    const char* name = FormatName(logo.format);
    return Format("{\"present\":%s,\"format\":%s}", logo.present ? "true" : "false",
                  logo.present && name != nullptr ? JsonString(name).c_str() : "null");
}

}  // namespace

std::optional<std::uint32_t> SignatureSlotOffset(const RomImage& image) {
    if (image.romData == nullptr || image.signature == nullptr) return std::nullopt;
    const auto at = reinterpret_cast<std::uintptr_t>(image.signature);
    const auto start = reinterpret_cast<std::uintptr_t>(image.romData);
    if (at < start + rom_layout::kSlotSignature || at - start >= image.romSize) return std::nullopt;
    return static_cast<std::uint32_t>(at - start - rom_layout::kSlotSignature);
}

std::string InfoText(const RomImage& image, const LogoSummary& logos) {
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

    out += Format("\nModules (%zu)\n", ModuleCount(image));
    out += "  index type  id_a  id_b      size  form        unpacked  offset    block     "
           "fixed     align  alias  part\n";
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        const ModuleRecord& m = image.modules[i];
        const std::string block = Printable(BoundedText(m.blockName, sizeof m.blockName));
        const std::string fixed = m.fixedAddress == 0             ? "-"
                                  : m.fixedAddress == 0xFFFFFFFFu ? "listed"
                                                                  : Format("%Xh", m.fixedAddress);
        out += Format("  %5zu %02Xh  %04X  %04X %9u  %-10s %9u  %-8s  %-8s  %-8s  %5u  %-5s  %u\n",
                      i, m.header.type, m.header.idA, m.header.idB, m.header.size,
                      m.isCompressed ? "compressed" : "stored", m.unpackedSize,
                      Format("%Xh", m.romOffset).c_str(), block.empty() ? "-" : block.c_str(),
                      fixed.c_str(), m.alignment, m.isAlias ? "yes" : "no", m.partState);
    }

    out += Format("\nBoot blocks (%zu)\n", BlockCount(image));
    if (BlockCount(image) != 0) out += "  name              kind  offset    size      modules\n";
    for (std::size_t i = 0; i < BlockCount(image); ++i) {
        const BootBlockRecord& b = image.bootBlocks[i];
        static constexpr const char* kKinds[] = {"NCB", "EBB", "BBFS"};
        out += Format("  %-16s  %-4s  %-8s  %-8s  %u\n",
                      Printable(BoundedText(b.name, sizeof b.name)).c_str(),
                      b.kind < 3 ? kKinds[b.kind] : "?", Format("%Xh", b.offset).c_str(),
                      Format("%Xh", b.size).c_str(), b.moduleCount);
    }

    out += Format("\nAreas (%zu)\n", AreaCount(image));
    if (AreaCount(image) != 0) out += "  offset    size      fill  data\n";
    for (std::size_t i = 0; i < AreaCount(image); ++i) {
        const AreaRecord& a = image.areas[i];
        out += Format("  %-8s  %-8s  %02Xh   %s\n", Format("%Xh", a.offset).c_str(),
                      Format("%Xh", a.size).c_str(), a.fillValue,
                      a.data != nullptr ? "bytes" : "repeated word");
    }

    out += "\nLogos\n";
    out += LogoLine("full-screen (0Eh)", logos.oem);
    out += LogoLine("small (1Ah)", logos.small);
    return out;
}

std::string InfoJson(const RomImage& image, const LogoSummary& logos) {
    std::string out = "{";
    const auto slot = SignatureSlotOffset(image);
    out += Format("\"rom_size\":%u,\"address_bias\":%u,\"flat_links\":%s,\"layout\":\"%s\",",
                  image.romSize, image.addressBias, image.flatLinks ? "true" : "false",
                  image.extendedLayout ? "extended" : "simple");
    out += slot ? Format("\"signature_offset\":%u,", *slot) : std::string("\"signature_offset\":null,");
    out += "\"version\":" + JsonString(BoundedText(image.versionText, sizeof image.versionText)) + ",";
    out += Format("\"boot_block_size\":%u,\"ebb_size\":%u,\"pad_below_boot\":%u,"
                  "\"boot_region_size\":%u,",
                  image.bootBlockSize, image.ebbSize, image.padBelowBoot, image.bootRegionSize);

    out += "\"modules\":[";
    for (std::size_t i = 0; i < ModuleCount(image); ++i) {
        const ModuleRecord& m = image.modules[i];
        if (i != 0) out += ",";
        out += Format("{\"index\":%zu,\"type\":%u,\"id_a\":%u,\"id_b\":%u,\"size\":%u,"
                      "\"compressed\":%s,\"unpacked_size\":%u,\"rom_offset\":%u,",
                      i, m.header.type, m.header.idA, m.header.idB, m.header.size,
                      m.isCompressed ? "true" : "false", m.unpackedSize, m.romOffset);
        out += "\"block\":" + JsonString(BoundedText(m.blockName, sizeof m.blockName)) + ",";
        out += Format("\"fixed_address\":%u,\"alignment\":%u,\"alias\":%s,\"part_state\":%u}",
                      m.fixedAddress, m.alignment, m.isAlias ? "true" : "false", m.partState);
    }
    out += "],\"boot_blocks\":[";
    for (std::size_t i = 0; i < BlockCount(image); ++i) {
        const BootBlockRecord& b = image.bootBlocks[i];
        if (i != 0) out += ",";
        out += "{\"name\":" + JsonString(BoundedText(b.name, sizeof b.name));
        out += Format(",\"kind\":%u,\"offset\":%u,\"size\":%u,\"module_count\":%u}", b.kind,
                      b.offset, b.size, b.moduleCount);
    }
    out += "],\"areas\":[";
    for (std::size_t i = 0; i < AreaCount(image); ++i) {
        const AreaRecord& a = image.areas[i];
        if (i != 0) out += ",";
        out += Format("{\"offset\":%u,\"size\":%u,\"fill\":%u,\"has_data\":%s}", a.offset, a.size,
                      a.fillValue, a.data != nullptr ? "true" : "false");
    }
    out += "],\"logos\":{\"oem\":" + LogoJson(logos.oem) + ",\"small\":" + LogoJson(logos.small) +
           "}}\n";
    return out;
}

}  // namespace cli
