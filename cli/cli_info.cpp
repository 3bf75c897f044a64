#include "cli/cli_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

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
    out["schema"] = kInfoSchema;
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
                           {"part_state", m.partState}});
    }
    out["modules"] = std::move(modules);
    Json blocks = Json::array();
    for (std::size_t i = 0; i < BlockCount(image); ++i) {
        const BootBlockRecord& b = image.bootBlocks[i];
        blocks.push_back({{"name", text(BoundedText(b.name, sizeof b.name))},
                          {"kind", b.kind},
                          {"offset", b.offset},
                          {"size", b.size},
                          {"module_count", b.moduleCount}});
    }
    out["boot_blocks"] = std::move(blocks);
    Json areas = Json::array();
    for (std::size_t i = 0; i < AreaCount(image); ++i) {
        const AreaRecord& a = image.areas[i];
        areas.push_back({{"offset", a.offset},
                         {"size", a.size},
                         {"fill", a.fillValue},
                         {"has_data", a.data != nullptr}});
    }
    out["areas"] = std::move(areas);
    auto logo = [](const LogoState& state) {
        const char* name = FormatName(state.format);
        return Json{{"present", state.present},
                    {"format", state.present && name != nullptr ? Json(name) : Json(nullptr)}};
    };
    out["logos"] = {{"oem", logo(logos.oem)}, {"small", logo(logos.small)}};
    return out.dump() + "\n";
}

}  // namespace cli
