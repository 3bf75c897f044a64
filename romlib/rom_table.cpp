// Module table and boot-block list editing, and the counters and sums kept in step with them.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "common/bytes.h"
#include "romlib/build_records.h"
#include "romlib/romlib.h"

namespace {

// Applies separately to each of the two aligned-module counters: modules in a named boot block and
// modules outside one.
constexpr std::uint32_t kMaxAlignedModules = 128;

// An empty name means the module belongs to no boot block; insert, delete and the space sums all
// decide by this test.
bool HasBlockName(const ModuleRecord& record) { return record.blockName[0] != '\0'; }

// 0 means no fixed address, and 0xFFFFFFFF is a mark rather than a place, so neither enters
// fixedModuleCount.
bool IsFixed(std::uint32_t address) { return address != 0 && address != 0xFFFFFFFFu; }

// The body as the table keeps it: size + slack bytes, the body bytes held first and 0xFF
// behind them. False when that size cannot be.
bool PadBody(ModuleRecord& record) {
    const std::uint32_t size = record.header.size;
    if (size > 0xFFFFFFFFu - kRomBodySlack) return false;
    const std::size_t held = std::min<std::size_t>(record.header.size, record.data.size());
    record.data.resize(held);
    record.data.resize(std::size_t{size} + kRomBodySlack, 0xFF);
    return true;
}

// Cuts text that does not fit and always ends it with a zero. outSize must be at least 1, or the
// subtraction wraps.
void CopyText(char* out, std::size_t outSize, const char* text) {
    const std::size_t n = strnlen(text, outSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

// Returns the first match in table order, or 0xFFFF for none. Both keys 0 match any id, so a
// module whose ids are both 0 cannot be asked for by id. Note that keyB comes before keyA.
std::uint16_t RomFindModuleIndex(const RomImage* image, std::uint8_t type, std::uint16_t keyB,
                                 std::uint16_t keyA) {
    if (image == nullptr) return 0xFFFF;
    const std::size_t count = std::min<std::size_t>(image->moduleCount, kRomMaxModules);
    const bool anyId = keyA == 0 && keyB == 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ModuleRecord& e = image->modules[i];
        // A part in state 1 is skipped, so a search lands on an entry that is not a non-final
        // part.
        if (e.partState == 1 || e.header.type != type) continue;
        if (anyId || (e.header.idB == keyB && e.header.idA == keyA))
            return static_cast<std::uint16_t>(i);
    }
    return 0xFFFF;
}

RomStatus RomAppendRecord(RomImage& image, ModuleRecord record) {
    if (image.moduleCount >= kRomMaxModules) return rom_status::kModuleTableFull;
    image.modules.push_back(std::move(record));
    ++image.moduleCount;
    return rom_status::kOk;
}

RomStatus RomAddModule(RomImage& image, ModuleRequest request) {
    if (image.romSize == 0) return rom_status::kNoRom;
    if (image.moduleCount >= kRomMaxModules) return rom_status::kModuleTableFull;

    ModuleRecord record{};
    if (request.aliasMark != 0) {
        record.header.type = rom_layout::kTypeAliasTarget;
        record.isAlias = request.aliasMark;
        record.aliasTargetIdA = request.aliasTargetIdA;
        record.aliasTargetIdB = request.aliasTargetIdB;
    } else {
        if (request.sourcePath[0] != '\0') {
            const std::size_t pathLength = strnlen(request.sourcePath, sizeof request.sourcePath);
            if (pathLength > kRomPathChars) return rom_status::kPathTooLong;
            std::memcpy(record.sourcePath, request.sourcePath, pathLength);
            std::vector<std::uint8_t>& body = record.data;
            if (RomReadWholeFile(request.sourcePath, body) != RomFileRead::kOk)
                return rom_status::kFileRead;
            const auto size = static_cast<std::uint32_t>(body.size());
            body.resize(std::size_t{size} + kRomBodySlack, 0xFF);
            record.header.size = size;
            if (request.type == rom_layout::kTypeText) {
                // Upper-case the text up to its first zero byte; the body ends where it ends.
                body[size] = 0;
                for (std::uint32_t i = 0; body[i] != 0; ++i)
                    if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<std::uint8_t>(body[i] - 'a' + 'A');
                body[size] = 0xFF;
            }
        } else {
            if (request.data.empty()) return rom_status::kRequestNoBody;
            record.header.size = static_cast<std::uint32_t>(request.data.size());
            record.data = std::move(request.data);
        }
        record.header.type = request.type;
        record.compressRequest = request.compressRequest;
        record.rawSize = request.rawSize;
        record.placementGroup = request.placementGroup;
        record.alignment = request.alignment;
        record.isCompressed = request.isCompressed;
        record.fixedAddress = request.fixedAddress;
        if (request.fixedAddress == 0)
            CopyText(record.blockName, sizeof record.blockName, request.blockName);
    }

    if (request.idA != 0 || request.idB != 0) {
        record.header.idA = request.idA;
        record.header.idB = request.idB;
    } else {
        record.header.idA = request.defaultIdA;
        record.header.idB = request.defaultIdB;
    }

    std::uint8_t flags = 0;
    if (record.isCompressed == 0) flags |= rom_layout::kFlagStored;
    if (record.isAlias != 0) {
        flags |= rom_layout::kFlagAlias;
        record.header.size = 20;
    }
    if (record.placementGroup != 0) flags |= rom_layout::kFlagGroup;
    record.header.flags = flags;

    if (record.compressRequest == 0) {
        record.placementGroup = 1;
        if (record.rawSize != 0) record.header.size = record.rawSize;
        record.header.size = RomRoundUp4(record.header.size);
    }
    record.header.size16 = RomSize16(record.header.size);

    // Rounding (or a reserved raw size) can make `size` larger than a handed-in body; later
    // copies read `size` bytes, so such a body gets 0xFF slack.
    if (!record.data.empty() && record.header.size > record.data.size() && !PadBody(record))
        return rom_status::kNoMemory;
    return RomInsertModule(image, 0xFFFF, std::move(record));
}

RomStatus RomAddBootBlock(RomImage& image, const BlockRequest& request) {
    if (image.romSize == 0) return rom_status::kNoRom;
    const std::size_t nameLength = strnlen(request.name, sizeof request.name);
    if (nameLength == 0) return rom_status::kBlockEmptyName;
    if (nameLength > kRomBlockNameChars) return rom_status::kBlockNameTooLong;
    if (image.bootBlockCount() >= kRomMaxBootBlocks) return rom_status::kBlockListFull;

    BootBlockRecord record{};
    std::memcpy(record.name, request.name, nameLength);
    if (std::strcmp(record.name, rom_layout::kBbfsBlockName) == 0)
        record.kind = rom_layout::kBlockKindBbfs;
    else if (std::strcmp(record.name, rom_layout::kEbbBlockName) == 0)
        record.kind = rom_layout::kBlockKindEbb;
    if (request.address < image.addressBias) return rom_status::kAddressBelowBias;
    record.offset = request.address - image.addressBias;
    record.size = request.size;
    record.fillValue = request.fillValue;
    return RomInsertBootBlock(image, 0xFF, record);
}

RomStatus RomInsertModule(RomImage& image, std::uint16_t index, ModuleRecord record) {
    if (image.moduleCount + 1u > kRomMaxModules) return rom_status::kModuleTableFull;
    if (record.partState == 1) return rom_status::kInsertNonFinalPart;

    // An entry put at a place of its own keeps its body as the table keeps bodies.
    if (!record.data.empty() && index != 0xFFFF && !PadBody(record)) return rom_status::kNoMemory;

    if (record.fixedAddress != 0) {
        if (record.fixedAddress < image.addressBias) return rom_status::kAddressBelowBias;
        if (HasBlockName(record) || record.isAlias != 0 || record.alignment != 0)
            return rom_status::kFixedModuleConflict;
        if (record.fixedAddress != 0xFFFFFFFFu) ++image.fixedModuleCount;
    }
    if (record.alignment != 0) {
        std::uint8_t& count =
            HasBlockName(record) ? image.alignedBlockModuleCount : image.alignedModuleCount;
        ++count;
        if (count == 0 || count > kMaxAlignedModules) return rom_status::kAlignedCountRange;
    }

    const std::uint16_t at = std::min(index, image.moduleCount);
    image.modules.insert(image.modules.begin() + at, std::move(record));
    ++image.moduleCount;
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

RomStatus RomDeleteModule(RomImage& image, std::uint16_t index) {
    if (image.moduleCount == 0) return rom_status::kModuleTableEmpty;
    if (index >= image.moduleCount) return rom_status::kModuleIndexRange;

    ModuleRecord& e = image.modules[index];
    if (e.alignment != 0) {
        if (HasBlockName(e))
            --image.alignedBlockModuleCount;
        else
            --image.alignedModuleCount;
    }
    if (IsFixed(e.fixedAddress)) --image.fixedModuleCount;

    image.modules.erase(image.modules.begin() + index);
    --image.moduleCount;
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

RomStatus RomReplaceModule(RomImage& image, std::uint16_t index, const ModuleRecord& record) {
    const RomStatus status = RomDeleteModule(image, index);
    if (status != rom_status::kOk) return status;
    return RomInsertModule(image, index, record);
}

RomStatus RomInsertBootBlock(RomImage& image, std::uint8_t index, const BootBlockRecord& record) {
    if (image.bootBlockCount() + 1u > kRomMaxBootBlocks) return rom_status::kBlockListFull;

    BootBlockRecord entry = record;
    std::uint8_t* header = entry.blockHeader;
    std::memcpy(header + rom_layout::kBlockName,
                record.kind == rom_layout::kBlockKindEbb ? rom_layout::kEbbName : rom_layout::kNcbName, 8);
    qm::StoreLe16(header + rom_layout::kBlockHeaderLength, rom_layout::kBlockHeaderSize);
    qm::StoreLe32(header + rom_layout::kBlockSizeField, record.size);
    qm::StoreLe32(header + rom_layout::kBlockFirstModule, rom_layout::kEndOfChain);
    const std::size_t at = std::min<std::size_t>(index, image.bootBlockCount());
    try {
        image.bootBlocks.insert(image.bootBlocks.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } catch (const std::bad_alloc&) {
        return rom_status::kNoMemory;
    }
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

RomStatus RomDeleteBootBlock(RomImage& image, std::uint8_t index) {
    if (image.bootBlockCount() == 0) return rom_status::kBlockListEmpty;
    if (index >= image.bootBlockCount()) return rom_status::kBlockIndexRange;
    image.bootBlocks.erase(image.bootBlocks.begin() + index);
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

std::uint8_t RomUpdateLayoutFlag(RomImage& image) {
    auto n = static_cast<std::uint8_t>(image.bootBlockCount() + image.areaCount());
    // The extended boot block belongs to the simple layout too.
    if (image.ebbSize != 0 && n != 0) --n;
    image.extendedLayout =
        (image.fixedModuleCount + image.ncbAreaState + n) != 0 ? 1 : 0;
    return n;
}

void RomComputeSpace(RomImage& image, std::uint16_t index) {
    if (index >= image.moduleCount) return;
    ModuleRecord& e = image.modules[index];
    std::uint32_t headers = (e.aliasCount + 1u) * rom_layout::kHeaderSize;
    std::uint32_t body = RomRoundUp4(e.rawSize != 0 ? e.rawSize : e.header.size);
    if (e.alignment != 0 && !HasBlockName(e)) body += e.alignment - 4u;
    if (e.fixedAddress != 0) {
        headers = RomRoundUp16(headers);
        e.space = RomRoundUp16(headers + body);
    } else {
        e.space = body + headers;
    }
}

void RomComputeSpaces(RomImage& image) {
    for (std::uint16_t i = 0; i < image.moduleCount; ++i) RomComputeSpace(image, i);
}

void RomCountAliases(RomImage& image) {
    const std::uint16_t count = image.moduleCount;
    for (std::uint16_t i = 0; i < count; ++i) {
        ModuleRecord& target = image.modules[i];
        if (target.header.type != rom_layout::kTypeAliasTarget || target.isAlias != 0) continue;
        std::uint8_t aliases = 0;
        for (std::uint16_t j = 0; j < count && aliases < 32; ++j) {
            const ModuleRecord& a = image.modules[j];
            if (a.isAlias != 0 && a.aliasTargetIdA == target.header.idA &&
                a.aliasTargetIdB == target.header.idB)
                ++aliases;
        }
        target.aliasCount = aliases;
    }
}

void RomCountBlockModules(RomImage& image) {
    for (BootBlockRecord& block : image.bootBlocks) {
        std::uint8_t sum = 0;
        for (std::uint16_t i = 0; i < image.moduleCount; ++i) {
            const ModuleRecord& e = image.modules[i];
            if (std::strncmp(e.blockName, block.name, sizeof block.name) != 0) continue;
            sum = static_cast<std::uint8_t>(sum + e.aliasCount + 1u);
            if (sum > 16) --sum;
        }
        block.moduleCount = sum;
    }
}
