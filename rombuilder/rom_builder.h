// ROM fixture builder: writes a ZOQBIOS ROM image byte by byte from a description, for tests and
// the sample ROM. It knows the file layout on its own (signature slot, 20-byte module headers,
// both link forms, multi-part modules, alias headers, 24-byte block headers with block-relative
// chains) and uses no ROM library code, so a fault in the library cannot hide in a fixture.
//
// Usage:
//   using namespace qmtest;
//   RomBuilder b(512 * 1024);                       // size, fill byte 0xFF
//   b.SetSlot(Slot(0x70000));                       // segmented links (slot flag bit 0 clear)
//   b.AddModule(Module(0x0E, {1, 2, 3}).Ids(1, 0)); // stored, packed below the slot
//   b.AddModule(Module(0x20, body).At(0x40000).Alias(0x21, 5, 6));
//   BuiltRom rom = b.Build();                       // bytes plus the offsets chosen
//
// Main-chain entries are chained in the order they are added; a module's alias headers follow it
// on the chain (highest first). Build() throws std::runtime_error when the description does not
// fit the ROM or two structures overlap. Raw bytes (Put, Fill) are written last, over everything
// else, so a test can damage a well-formed image on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmtest {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, without terminator.
Bytes TextBytes(std::string_view text);

inline constexpr std::uint8_t kStored = 0x80;  // header flag: body stored as is
inline constexpr std::uint8_t kAlias = 0x40;   // header flag: alias header
inline constexpr std::uint8_t kPart = 0x20;    // header flag: continues in the next entry
inline constexpr std::uint8_t kSlotFlat = 0x01;  // slot flag: links are flat file offsets
inline constexpr std::uint32_t kEnd = 0xFFFFFFFF;

// Each description is a struct with public fields, plus chainable setters (capitalised) so a
// fixture reads as one expression: Module(0x0E, {1, 2, 3}).Ids(1, 0).At(0x1000).

struct SlotSpec {
    std::uint32_t offset = 0;                     // file offset of the 32-byte slot
    std::optional<std::uint8_t> fillComplement;   // byte 4; default: ~fill of the ROM
    std::uint8_t layoutMode = 0;                  // byte 5
    std::uint8_t flags = 0;                       // byte 6; kSlotFlat selects flat links
    std::string signature = "ZOQBIOSC";           // bytes 10-17 (cut or zero-padded to 8)
    std::array<std::uint8_t, 4> head{};           // bytes 0-3, kept by the system
    std::uint8_t byte7 = 0;
    bool fixedTexts = true;                       // bytes 8, 9 = 0x08, 0x0A; 18-21 = "0800"
    std::uint16_t checkedLength = 0;              // bytes 22-23
    std::uint32_t checksum = 0;                   // bytes 24-27
    std::optional<std::uint32_t> firstLink;       // raw bytes 28-31 instead of the real link

    SlotSpec& Flags(std::uint8_t v) { flags = v; return *this; }
    SlotSpec& LayoutMode(std::uint8_t v) { layoutMode = v; return *this; }
    SlotSpec& FillComplement(std::uint8_t v) { fillComplement = v; return *this; }
    SlotSpec& Signature(std::string v) { signature = std::move(v); return *this; }
    SlotSpec& FirstLink(std::uint32_t raw) { firstLink = raw; return *this; }
};
inline SlotSpec Slot(std::uint32_t offset) {
    SlotSpec s;
    s.offset = offset;
    return s;
}

// An alias header: its own type and ids; size, size16 and flags (plus 0x40) come from the module.
struct AliasSpec {
    std::uint8_t type = 0x20;
    std::uint16_t idA = 0;
    std::uint16_t idB = 0;
};

struct ModuleSpec {
    std::uint8_t type = 0;
    std::uint8_t flags = kStored;                // clear kStored when body is an LZH stream
    std::uint16_t idA = 0;
    std::uint16_t idB = 0;
    Bytes body;                                  // written right behind the header
    std::optional<std::uint32_t> size;           // header size field; default body.size()
    std::optional<std::uint16_t> size16;         // default: low 16 bits of size, 0xFFFF above 64 KiB
    std::optional<std::uint32_t> checksum;       // default: computed as the rebuild does
    std::optional<std::uint32_t> at;             // header start (file offset; block-relative in a
                                                 // block); default: packed automatically
    std::vector<AliasSpec> aliases;              // alias headers 20, 40 ... bytes below the header
    std::optional<std::uint32_t> link;           // raw link value instead of the link to the next

    ModuleSpec& Flags(std::uint8_t v) { flags = v; return *this; }
    ModuleSpec& Compressed() { flags = static_cast<std::uint8_t>(flags & ~kStored); return *this; }
    ModuleSpec& Ids(std::uint16_t a, std::uint16_t b) { idA = a; idB = b; return *this; }
    ModuleSpec& Size(std::uint32_t v) { size = v; return *this; }
    ModuleSpec& Size16(std::uint16_t v) { size16 = v; return *this; }
    ModuleSpec& Checksum(std::uint32_t v) { checksum = v; return *this; }
    ModuleSpec& At(std::uint32_t headerOffset) { at = headerOffset; return *this; }
    ModuleSpec& Alias(std::uint8_t t, std::uint16_t a = 0, std::uint16_t b = 0) {
        aliases.push_back({t, a, b});
        return *this;
    }
    ModuleSpec& Link(std::uint32_t raw) { link = raw; return *this; }
};
// A stored module of `type` with `body` (use .Compressed() when body is an LZH stream).
inline ModuleSpec Module(std::uint8_t type, Bytes body = {}) {
    ModuleSpec m;
    m.type = type;
    m.body = std::move(body);
    return m;
}

struct BlockSpec {
    std::uint32_t offset = 0;                    // file offset of the block
    std::uint32_t size = 0;                      // block size field and extent
    std::string name = "ZOQNCBLK";               // or "ZOQEBBLK"
    std::optional<std::uint8_t> fill;            // fill the block's bytes first
    std::vector<ModuleSpec> modules;             // packed upward from byte 24 unless `at` is set
    std::optional<std::uint32_t> firstModule;    // raw first-module field instead of the real one
    bool checksums = true;                       // header and block checksums as the rebuild does

    BlockSpec& Name(std::string v) { name = std::move(v); return *this; }
    BlockSpec& FillWith(std::uint8_t v) { fill = v; return *this; }
    BlockSpec& Add(ModuleSpec m) { modules.push_back(std::move(m)); return *this; }
    BlockSpec& FirstModule(std::uint32_t raw) { firstModule = raw; return *this; }
    BlockSpec& NoChecksums() { checksums = false; return *this; }
};
// A block at file offset `offset` of `size` bytes; blocks claim only their header and modules.
inline BlockSpec Block(std::uint32_t offset, std::uint32_t size) {
    BlockSpec b;
    b.offset = offset;
    b.size = size;
    return b;
}

struct BuiltBlock {
    std::uint32_t offset = 0;
    std::vector<std::uint32_t> linkOffsets;      // block-relative link field of each module
};

struct BuiltRom {
    Bytes bytes;
    std::uint32_t slotOffset = 0;
    std::uint32_t signatureOffset = 0;           // slotOffset + 10
    std::uint32_t bias = 0;                      // used for segmented links
    std::vector<std::uint32_t> linkOffsets;      // file offset of each main-chain entry's link field
    std::vector<std::vector<std::uint32_t>> aliasLinkOffsets;  // per entry, highest first
    std::vector<BuiltBlock> blocks;
};

class RomBuilder {
public:
    explicit RomBuilder(std::uint32_t romSize, std::uint8_t fill = 0xFF);

    void SetSlot(const SlotSpec& slot);
    // Bias of segmented links; default (0x100000 - romSize) mod 0x100000.
    void SetBias(std::uint32_t bias);

    // Appends a main-chain entry; returns its chain index (an index into BuiltRom::linkOffsets).
    std::size_t AddModule(const ModuleSpec& module);
    // Appends a multi-part module: one entry per piece, all but the last with kPart, size16
    // 0xFFFF and checksum 0xFFFFFFFF; the last carries `module`'s fields with size = total
    // (default: the sum of the pieces). `module.body` is ignored; `module.at` places the first
    // part, the others are packed. Returns the index of the first part.
    std::size_t AddMultiPart(const ModuleSpec& module, const std::vector<Bytes>& pieces,
                             std::optional<std::uint32_t> total = std::nullopt);
    // Appends a block with its own chain; returns its index into BuiltRom::blocks.
    std::size_t AddBlock(const BlockSpec& block);

    // Raw bytes, written after everything else.
    void Put(std::uint32_t offset, const Bytes& bytes);
    void PutLe16(std::uint32_t offset, std::uint16_t value);
    void PutLe32(std::uint32_t offset, std::uint32_t value);
    void Fill(std::uint32_t offset, std::uint32_t count, std::uint8_t value);

    BuiltRom Build() const;

    // The 4 link bytes that point at file offset `target` (a link field) in the given form.
    static std::uint32_t EncodeLink(std::uint32_t target, bool flat, std::uint32_t bias);

private:
    struct Patch {
        std::uint32_t offset;
        Bytes bytes;
    };
    std::uint32_t romSize_;
    std::uint8_t fill_;
    std::optional<SlotSpec> slot_;
    std::optional<std::uint32_t> bias_;
    std::vector<ModuleSpec> modules_;
    std::vector<BlockSpec> blocks_;
    std::vector<Patch> patches_;
};

}  // namespace qmtest
