// Module table and boot-block list editing, and the counters and sums kept in step with them.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "romlib/build_records.h"
#include "romlib/romlib.h"

namespace {

constexpr std::uint32_t kMaxAlignedModules = 128;

bool HasBlockName(const ModuleRecord& record) { return record.blockName[0] != '\0'; }

bool IsFixed(std::uint32_t address) { return address != 0 && address != 0xFFFFFFFFu; }

// Bytes of a record's body that its buffer really holds. A capacity of 0 with a buffer means
// the caller did not say; the header's size is trusted then.
std::uint32_t BodyBytesHeld(const ModuleRecord& record) {
    if (record.data == nullptr) return 0;
    if (record.dataCapacity == 0) return record.header.size;
    return std::min(record.header.size, record.dataCapacity);
}

// A library-owned copy of a body: size + slack bytes of 0xFF, then the body bytes held.
std::uint8_t* CopyBody(const ModuleRecord& record, std::uint32_t* capacity) {
    const std::uint32_t size = record.header.size;
    if (size > 0xFFFFFFFFu - kRomBodySlack) return nullptr;
    std::uint8_t* copy = RomMemAlloc(size + kRomBodySlack, 0xFF);
    if (copy == nullptr) return nullptr;
    const std::uint32_t held = BodyBytesHeld(record);
    if (held != 0) std::memcpy(copy, record.data, held);
    *capacity = size + kRomBodySlack;
    return copy;
}

void CopyText(char* out, std::size_t outSize, const char* text) {
    const std::size_t n = strnlen(text, outSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

std::uint16_t RomFindModuleIndex(const RomImage* image, std::uint8_t type, std::uint16_t keyB,
                                 std::uint16_t keyA) {
    if (image == nullptr) return 0xFFFF;
    const std::size_t count = std::min<std::size_t>(image->moduleCount, kRomMaxModules);
    const bool anyId = keyA == 0 && keyB == 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ModuleRecord& e = image->modules[i];
        if (e.partState == 1 || e.header.type != type) continue;
        if (anyId || (e.header.idB == keyB && e.header.idA == keyA))
            return static_cast<std::uint16_t>(i);
    }
    return 0xFFFF;
}

RomStatus RomAppendRecord(RomImage& image, const ModuleRecord& record) {
    if (image.moduleCount >= kRomMaxModules) return rom_status::kModuleTableFull;
    image.modules[image.moduleCount++] = record;
    return rom_status::kOk;
}

RomStatus RomAddModule(RomImage& image, const ModuleRequest& request) {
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
            const std::uint32_t size = RomFileSize(request.sourcePath);
            std::uint8_t* body = RomReadFile(request.sourcePath, kRomBodySlack, 0xFF);
            // The buffer is as long as the file was when it was read; a file that changed size
            // between the two looks would leave `size` wrong, so it counts as not read whole.
            if (body == nullptr || size == 0 || RomFileSize(request.sourcePath) != size) {
                RomMemFree(body);
                return rom_status::kFileRead;
            }
            record.data = body;
            record.dataCapacity = size + kRomBodySlack;
            record.header.size = size;
            if (request.type == rom_layout::kTypeText) {
                // Upper-case the text up to its first zero byte; the body ends where it ends.
                body[size] = 0;
                for (std::uint32_t i = 0; body[i] != 0; ++i)
                    if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<std::uint8_t>(body[i] - 'a' + 'A');
                body[size] = 0xFF;
            }
        } else {
            if (request.data == nullptr) return rom_status::kRequestNoBody;
            record.data = request.data;
            record.dataCapacity = request.dataSize;
            record.header.size = request.dataSize;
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

    // Rounding (or a reserved raw size) can make `size` larger than a handed-in buffer; later
    // copies read `size` bytes, so such a body moves into a library buffer with 0xFF slack.
    std::uint8_t* handedIn = record.data == request.data ? request.data : nullptr;
    if (record.data != nullptr && record.header.size > record.dataCapacity) {
        std::uint8_t* grown = CopyBody(record, &record.dataCapacity);
        if (grown == nullptr) {
            if (handedIn == nullptr) RomMemFree(record.data);
            return rom_status::kNoMemory;
        }
        if (handedIn == nullptr) RomMemFree(record.data);
        record.data = grown;
    }

    const RomStatus status = RomInsertModule(image, 0xFFFF, record);
    if (status != rom_status::kOk) {
        // The table did not take the entry: release what was allocated here. A handed-in
        // buffer stays the caller's.
        if (record.data != handedIn) RomMemFree(record.data);
        return status;
    }
    if (handedIn != nullptr && record.data != handedIn) RomMemFree(handedIn);
    return rom_status::kOk;
}

RomStatus RomAddBootBlock(RomImage& image, const BlockRequest& request) {
    if (image.romSize == 0) return rom_status::kNoRom;
    const std::size_t nameLength = strnlen(request.name, sizeof request.name);
    if (nameLength == 0) return rom_status::kBlockEmptyName;
    if (nameLength > kRomBlockNameChars) return rom_status::kBlockNameTooLong;
    if (image.bootBlockCount >= kRomMaxBootBlocks) return rom_status::kBlockListFull;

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

RomStatus RomInsertModule(RomImage& image, std::uint16_t index, const ModuleRecord& record) {
    if (image.moduleCount + 1u > kRomMaxModules) return rom_status::kModuleTableFull;
    if (record.partState == 1) return rom_status::kInsertNonFinalPart;

    ModuleRecord entry = record;
    if (record.data != nullptr && index != 0xFFFF) {
        entry.data = CopyBody(record, &entry.dataCapacity);
        if (entry.data == nullptr) return rom_status::kNoMemory;
    }
    // The copy made above belongs to no one until the entry is stored.
    auto fail = [&](RomStatus status) {
        if (entry.data != record.data) RomMemFree(entry.data);
        return status;
    };

    if (record.fixedAddress != 0) {
        if (record.fixedAddress < image.addressBias) return fail(rom_status::kAddressBelowBias);
        if (HasBlockName(record) || record.isAlias != 0 || record.alignment != 0)
            return fail(rom_status::kFixedModuleConflict);
        if (record.fixedAddress != 0xFFFFFFFFu) ++image.fixedModuleCount;
    }
    if (record.alignment != 0) {
        std::uint8_t& count =
            HasBlockName(record) ? image.alignedBlockModuleCount : image.alignedModuleCount;
        ++count;
        if (count == 0 || count > kMaxAlignedModules) return fail(rom_status::kAlignedCountRange);
    }

    std::uint16_t at = index;
    if (at < image.moduleCount) {
        std::memmove(&image.modules[at + 1], &image.modules[at],
                     (image.moduleCount - at) * sizeof(ModuleRecord));
    } else {
        at = image.moduleCount;
    }
    image.modules[at] = entry;
    ++image.moduleCount;
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

RomStatus RomDeleteModule(RomImage& image, std::uint16_t index) {
    if (image.moduleCount == 0) return rom_status::kModuleTableEmpty;
    if (index >= image.moduleCount) return rom_status::kModuleIndexRange;

    ModuleRecord& e = image.modules[index];
    RomMemFree(e.data);
    e.data = nullptr;
    if (e.alignment != 0) {
        if (HasBlockName(e))
            --image.alignedBlockModuleCount;
        else
            --image.alignedModuleCount;
    }
    if (IsFixed(e.fixedAddress)) --image.fixedModuleCount;

    std::memmove(&image.modules[index], &image.modules[index + 1],
                 (image.moduleCount - index - 1u) * sizeof(ModuleRecord));
    image.modules[image.moduleCount - 1u] = ModuleRecord{};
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
    if (image.bootBlockCount + 1u > kRomMaxBootBlocks) return rom_status::kBlockListFull;

    std::uint8_t at = index;
    if (at < image.bootBlockCount) {
        std::memmove(&image.bootBlocks[at + 1], &image.bootBlocks[at],
                     (image.bootBlockCount - at) * sizeof(BootBlockRecord));
    } else {
        at = image.bootBlockCount;
    }
    BootBlockRecord entry = record;
    std::uint8_t* header = entry.blockHeader;
    std::memcpy(header + rom_layout::kBlockName,
                record.kind == rom_layout::kBlockKindEbb ? rom_layout::kEbbName : rom_layout::kNcbName, 8);
    qm::StoreLe16(header + rom_layout::kBlockHeaderLength, rom_layout::kBlockHeaderSize);
    qm::StoreLe32(header + rom_layout::kBlockSizeField, record.size);
    qm::StoreLe32(header + rom_layout::kBlockFirstModule, rom_layout::kEndOfChain);
    image.bootBlocks[at] = entry;
    ++image.bootBlockCount;
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

RomStatus RomDeleteBootBlock(RomImage& image, std::uint8_t index) {
    if (image.bootBlockCount == 0) return rom_status::kBlockListEmpty;
    if (index >= image.bootBlockCount) return rom_status::kBlockIndexRange;
    std::memmove(&image.bootBlocks[index], &image.bootBlocks[index + 1],
                 (image.bootBlockCount - index - 1u) * sizeof(BootBlockRecord));
    image.bootBlocks[image.bootBlockCount - 1u] = BootBlockRecord{};
    --image.bootBlockCount;
    RomUpdateLayoutFlag(image);
    return rom_status::kOk;
}

std::uint8_t RomUpdateLayoutFlag(RomImage& image) {
    auto n = static_cast<std::uint8_t>(image.bootBlockCount + image.areaCount);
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
    for (std::uint8_t b = 0; b < image.bootBlockCount; ++b) {
        BootBlockRecord& block = image.bootBlocks[b];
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
