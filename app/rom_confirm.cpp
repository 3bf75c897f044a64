#include "app/rom_confirm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "logo/rom_info.h"
#include "lzh/lzh.h"
#include "rebuild/rebuild.h"
#include "romlib/romlib.h"

namespace {

// The rebuild rewrites the descriptor table inside a stored, floating body of this type for the
// place it gives the body (RebuildPatchDescriptors).
constexpr std::uint8_t kTypeDescriptorTable = 0x15;

std::string Said(const char* format, unsigned type, unsigned index = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, type, index);
    return text;
}

std::span<const std::uint8_t> StoredBody(const ModuleRecord& m) {
    if (m.isAlias != 0 || m.data.empty()) return {};
    return {m.data.data(), std::min<std::size_t>(m.header.size, m.data.size())};
}

// Used on both the old and the new image; if only one side left these parts out, they would be
// reported as extra or missing modules.
bool Compared(const ModuleRecord& m) { return m.partState != 1; }

// The build-record module is written anew by every rebuild: only its presence is compared.
bool BodyCompared(const ModuleRecord& m) { return m.header.type != rom_layout::kTypeBuildRecords; }

// The snapshot of `m`: its record, whose body moves to the snapshot's own without its slack.
ModuleSnapshot Take(const ModuleRecord& m) {
    ModuleSnapshot s;
    s.record = m;
    s.body = std::move(s.record.data);
    s.record.data.clear();
    s.body.resize(StoredBody(m).size());
    return s;
}

bool SameBlock(const ModuleRecord& a, const ModuleRecord& b) {
    return strnlen(a.blockName, sizeof a.blockName) == strnlen(b.blockName, sizeof b.blockName) &&
           std::strncmp(a.blockName, b.blockName, sizeof a.blockName) == 0;
}

bool SameIdentity(const ModuleRecord& a, const ModuleRecord& b) {
    if (!BodyCompared(a) || !BodyCompared(b)) return a.header.type == b.header.type;
    return a.header.type == b.header.type && a.header.idA == b.header.idA &&
           a.header.idB == b.header.idB && a.isAlias == b.isAlias &&
           a.aliasTargetIdA == b.aliasTargetIdA && a.aliasTargetIdB == b.aliasTargetIdB &&
           a.isCompressed == b.isCompressed && a.fixedAddress == b.fixedAddress &&
           a.alignment == b.alignment && SameBlock(a, b);
}

// True when `after` (in `image`), written from `before`, holds the body `before` should have at
// its place.
bool SameBody(const ModuleSnapshot& before, const RomImage& image, const ModuleRecord& after) {
    const std::span<const std::uint8_t> now = StoredBody(after);
    const ModuleRecord& was = before.record;
    if (was.header.type == kTypeDescriptorTable && was.isCompressed == 0 &&
        was.fixedAddress == 0 && was.isAlias == 0 && !before.body.empty()) {
        std::vector<std::uint8_t> body = before.body;
        const auto size = static_cast<std::uint32_t>(body.size());
        if (RebuildPatchDescriptors(image, body, after.romOffset + rom_layout::kLinkToBody, size) !=
            rom_status::kOk)
            return now.empty();
        return std::equal(body.begin(), body.end(), now.begin(), now.end());
    }
    return std::equal(before.body.begin(), before.body.end(), now.begin(), now.end());
}

// The new logo as the rebuilt image holds it: stored with its size rounded up to 4, or an LZH
// stream that expands, without a sign of damage, to exactly the logo.
bool HoldsLogo(const ModuleRecord& m, std::span<const std::uint8_t> logo) {
    if (m.isAlias != 0 || m.data.empty()) return false;
    const std::span<const std::uint8_t> body = StoredBody(m);
    if (m.isCompressed == 0) {
        return body.size() == RomRoundUp4(static_cast<std::uint32_t>(logo.size())) &&
               std::equal(logo.begin(), logo.end(), body.begin());
    }
    if (m.unpackedSize != logo.size() || m.unpackedSize > kLogoMaxBodySize) return false;
    std::vector<std::uint8_t> expanded(m.unpackedSize);
    lzh::DecodeReport report;
    const std::uint32_t size = lzh::LzhDecompress(expanded, body, report);
    return !report.Damaged() && size == logo.size() &&
           std::equal(logo.begin(), logo.end(), expanded.begin());
}

}  // namespace

std::vector<ModuleSnapshot> SnapshotModules(const RomImage& image, std::uint16_t skip) {
    std::vector<ModuleSnapshot> modules;
    for (std::uint16_t i = 0; i < image.moduleCount && i < kRomMaxModules; ++i) {
        if (i == skip || !Compared(image.modules[i])) continue;
        modules.push_back(Take(image.modules[i]));
    }
    return modules;
}

std::string CompareRebuiltModules(const std::vector<ModuleSnapshot>& before, const RomImage& after,
                                  std::uint8_t logoType, std::span<const std::uint8_t> logo) {
    std::vector<bool> matched(before.size(), false);
    bool logoFound = false;
    for (std::uint16_t i = 0; i < after.moduleCount && i < kRomMaxModules; ++i) {
        const ModuleRecord& m = after.modules[i];
        if (!Compared(m)) continue;
        bool found = false;  // the body is compared where it lies
        for (std::size_t k = 0; k < before.size() && !found; ++k) {
            if (matched[k] || !SameIdentity(before[k].record, m)) continue;
            if (BodyCompared(m) && !SameBody(before[k], after, m)) continue;
            matched[k] = true;
            found = true;
        }
        if (found) continue;
        if (!logoFound && m.header.type == logoType && HoldsLogo(m, logo)) {
            logoFound = true;
            continue;
        }
        return Said(kMsgModuleNotBefore, m.header.type, i);
    }
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (!matched[k])
            return Said(kMsgModuleChanged, before[k].record.header.type);
    }
    if (!logoFound) return Said(kMsgNewLogoDiffers, logoType);
    return {};
}
