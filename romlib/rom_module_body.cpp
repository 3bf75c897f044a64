// Reading a module's body as it is meant to be read, and telling a stream that does not decode.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "lzh/lzh.h"
#include "romlib/romlib.h"

std::optional<std::vector<std::uint8_t>> RomModuleBody(const ModuleRecord& m, std::string* problem,
                                                       std::string* damage) {
    damage->clear();
    if (m.isAlias != 0 || m.data.empty()) {
        *problem = "an alias header, it has no body";
        return std::nullopt;
    }
    const std::size_t held = std::min<std::size_t>(m.header.size, m.data.size());
    if (m.isCompressed == 0 || m.partState == 1)
        return std::vector<std::uint8_t>(m.data.begin(), m.data.begin() + static_cast<std::ptrdiff_t>(held));
    if (m.unpackedSize > kRomMaxExpandedSize) {
        *problem = "its stream claims " + std::to_string(m.unpackedSize) +
                   " bytes, more than the " + std::to_string(kRomMaxExpandedSize >> 20) +
                   " MiB any module can expand to";
        return std::nullopt;
    }
    std::vector<std::uint8_t> body(m.unpackedSize, 0);
    lzh::DecodeReport report;
    lzh::LzhDecompress(body, qm::ByteSpan(m.data.data(), held), report);
    if (report.Damaged()) *damage = lzh::LzhDamageText(report);
    return body;
}

std::optional<std::string> RomModuleDamage(const ModuleRecord& m) {
    if (m.isAlias != 0 || m.isCompressed == 0 || m.partState == 1) return std::nullopt;
    std::string problem;
    std::string damage;
    if (!RomModuleBody(m, &problem, &damage)) return problem;
    if (!damage.empty()) return damage;
    return std::nullopt;
}
