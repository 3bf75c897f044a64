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
    if (m.isAlias != 0 || m.data == nullptr) {
        *problem = "an alias header, it has no body";
        return std::nullopt;
    }
    const std::uint32_t held = std::min(m.header.size, m.dataCapacity);
    if (m.isCompressed == 0 || m.partState == 1) return std::vector<std::uint8_t>(m.data, m.data + held);
    if (m.unpackedSize > kRomMaxExpandedSize) {
        *problem = "its stream claims " + std::to_string(m.unpackedSize) +
                   " bytes, more than the " + std::to_string(kRomMaxExpandedSize >> 20) +
                   " MiB any module can expand to";
        return std::nullopt;
    }
    std::vector<std::uint8_t> body(m.unpackedSize, 0);
    lzh::DecodeReport report;
    lzh::LzhDecompress(body, qm::ByteSpan(m.data, held), report);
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
