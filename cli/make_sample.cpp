// quilmark-sample: makes the sample ROM and the sample pictures of the demo.
//
//   quilmark-sample OUTDIR
//
// writes OUTDIR/sample.rom (1 MiB, simple layout: boot block and extended boot block at the top,
// both logos as compressed GRFX modules, a few code and text modules and the build-record
// module), OUTDIR/logo_640x480.bmp (16 colours, for the full-screen logo) and
// OUTDIR/logo_640x80.bmp (16 colours, for the small logo). The ROM is laid out by the test
// fixture builder; module bodies are compressed with the project's own LZH encoder, and the boot
// block and signature slot checksums are computed here, so the ROM passes `quilmark-cli verify`.
#include <cstdio>
#include <new>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "grfx/grfx.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "romlib/romlib.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace {

using qmtest::Bytes;

constexpr std::uint32_t kRomSize = 0x100000;
constexpr std::uint32_t kBootBlockSize = 0x10000;
constexpr std::uint32_t kEbbSize = 0x10000;
constexpr std::uint32_t kBootRegion = kBootBlockSize + kEbbSize;
constexpr std::uint32_t kEbbOffset = kRomSize - kBootRegion;
constexpr std::uint32_t kSlotOffset = kEbbOffset - 32;  // top of the module area
constexpr std::uint32_t kTop = kRomSize - 0x10000;      // start of the top 64 KiB
constexpr std::uint32_t kSavedItem = 0xFFE0;
constexpr std::uint32_t kBootChecksum = 0xFFF0;
constexpr std::uint32_t kBcdDate = 0xFF00;
constexpr std::uint32_t kBcdTime = 0xFF04;

// A 16-colour picture drawn by a function of the pixel position.
template <typename Pixel>
Bytes Bmp4(std::uint16_t width, std::uint16_t height, const std::uint8_t (&palette)[16][3],
           Pixel pixel) {
    const std::uint32_t stride = grfx::BmpStride4(width);
    const std::uint32_t pixelOffset = 14 + 40 + 16 * 4;
    Bytes bmp(pixelOffset + stride * height, 0);
    std::uint8_t* p = bmp.data();
    p[0] = 'B';
    p[1] = 'M';
    qm::StoreLe32(p + 2, static_cast<std::uint32_t>(bmp.size()));
    qm::StoreLe32(p + 10, pixelOffset);
    qm::StoreLe32(p + 14, 40);
    qm::StoreLe32(p + 18, width);
    qm::StoreLe32(p + 22, height);
    qm::StoreLe16(p + 26, 1);
    qm::StoreLe16(p + 28, 4);
    qm::StoreLe32(p + 34, stride * height);
    qm::StoreLe32(p + 46, 16);
    for (int i = 0; i < 16; ++i) {
        p[54 + 4 * i] = palette[i][2];  // blue, green, red, reserved
        p[55 + 4 * i] = palette[i][1];
        p[56 + 4 * i] = palette[i][0];
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint32_t y = height - 1 - row;  // rows are stored bottom-up
        std::uint8_t* line = p + pixelOffset + row * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t c = pixel(x, y) & 0x0F;
            line[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? c << 4 : c);
        }
    }
    return bmp;
}

constexpr std::uint8_t kWarm[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},     {128, 128, 0},  {0, 0, 128},    {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},    {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};
constexpr std::uint8_t kCool[16][3] = {
    {0, 0, 32},    {0, 16, 48},   {0, 32, 64},   {0, 48, 80},    {0, 64, 96},    {0, 80, 112},
    {0, 96, 128},  {16, 112, 144}, {32, 128, 160}, {48, 144, 176}, {64, 160, 192}, {80, 176, 208},
    {96, 192, 224}, {112, 208, 240}, {160, 224, 255}, {255, 255, 255}};

// The pictures that the sample ROM carries: bands and a frame.
std::uint8_t RomLogoPixel(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (x < 8 || y < 8 || x + 8 >= w || y + 8 >= h) return 15;
    return static_cast<std::uint8_t>(1 + (y * 6 / h + x / 80) % 6);
}
// The pictures to put in: rings on a gradient.
std::uint8_t NewLogoPixel(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const int dx = static_cast<int>(x) - static_cast<int>(w / 2);
    const int dy = static_cast<int>(y) - static_cast<int>(h / 2);
    const int r2 = dx * dx + dy * dy;
    if ((r2 / 900) % 3 == 0) return 15;
    return static_cast<std::uint8_t>(x * 14 / w);
}

Bytes GrfxOf(const Bytes& bmp, std::uint16_t width, std::uint16_t height) {
    grfx::BmpSource source;
    source.file = qm::ByteSpan(bmp);
    source.paletteOffset = 54;
    source.pixelOffset = 14 + 40 + 64;
    source.width = width;
    source.height = height;
    source.colors = 16;
    Bytes out;
    if (!grfx::BuildGrfxBody(source, grfx::GrfxConstants{}, out))
        throw std::runtime_error("GRFX body could not be built");
    return out;
}

// An LZH stream of `body`, padded with 0xFF to whole 32-bit words as a rebuild stores it.
Bytes Compressed(const Bytes& body) {
    Bytes stream(body.size() + lzh::kOverhead, 0);
    const std::uint32_t total = lzh::LzhCompress(stream, body);
    if (total > body.size() + lzh::kHeaderSize) throw std::runtime_error("body does not compress");
    stream.resize(RomRoundUp4(total), 0xFF);
    return stream;
}

// Bytes that look like code: a repeating instruction-like pattern with varying operands.
Bytes CodeBytes(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        const std::uint8_t ops[] = {0x55, 0x8B, 0xEC, 0x83, 0xE8, 0xC3, 0x90, 0x50};
        out[i] = (i % 5 == 4) ? static_cast<std::uint8_t>(x >> 24) : ops[(i + (x >> 28)) % 8];
    }
    return out;
}

qmtest::ModuleSpec CompressedModule(std::uint8_t type, std::uint16_t idA, const Bytes& body) {
    qmtest::ModuleSpec m;
    m.type = type;
    m.flags = 0;  // LZH stream
    m.idA = idA;
    m.body = Compressed(body);
    return m;
}

qmtest::ModuleSpec StoredModule(std::uint8_t type, std::uint16_t idA, const Bytes& body) {
    qmtest::ModuleSpec m;
    m.type = type;
    m.flags = qmtest::kStored;
    m.idA = idA;
    m.body = body;
    m.body.resize(RomRoundUp4(static_cast<std::uint32_t>(body.size())), 0xFF);
    return m;
}

std::uint32_t WordSum(const Bytes& bytes, std::uint32_t offset, std::uint32_t length) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i + 4 <= length; i += 4) sum += qm::LoadLe32(&bytes[offset + i]);
    return sum;
}

Bytes MakeRom() {
    const Bytes romLogo = Bmp4(640, 480, kWarm, [](std::uint32_t x, std::uint32_t y) {
        return RomLogoPixel(x, y, 640, 480);
    });
    const Bytes romSmall = Bmp4(640, 80, kWarm, [](std::uint32_t x, std::uint32_t y) {
        return RomLogoPixel(x, y, 640, 80);
    });

    qmtest::RomBuilder b(kRomSize);
    qmtest::SlotSpec slot;
    slot.offset = kSlotOffset;
    b.SetSlot(slot);

    // The extended boot block with one module of its own.
    qmtest::BlockSpec ebb;
    ebb.offset = kEbbOffset;
    ebb.size = kEbbSize;
    ebb.name = rom_layout::kEbbName;
    ebb.modules.push_back(StoredModule(0x41, 0, CodeBytes(0x1800, 7)));
    b.AddBlock(ebb);

    // The main chain, packed downward from the slot; the build-record module comes last, so it
    // is the lowest header, as a rebuild of the simple layout leaves it.
    b.AddModule(CompressedModule(rom_layout::kTypeFullLogo, 0, GrfxOf(romLogo, 640, 480)));
    b.AddModule(CompressedModule(rom_layout::kTypeSmallLogo, 0, GrfxOf(romSmall, 640, 80)));
    b.AddModule(CompressedModule(0x01, 1, CodeBytes(0xA000, 1)));
    b.AddModule(CompressedModule(0x05, 2, CodeBytes(0x6000, 2)));
    b.AddModule(StoredModule(0x02, 3, CodeBytes(0x3000, 3)));
    const std::string text =
        "Quilmark sample BIOS\r\nPress DEL to enter SETUP\r\nCPU clock: %u MHz\r\n";
    b.AddModule(StoredModule(rom_layout::kTypeText, 4, qmtest::TextBytes(text)));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList({
        qmtest::VersionRecord("1.01"),
        qmtest::LayoutRecord(0, 0),
        qmtest::TopItemsRecord(kSavedItem, kBootChecksum),
        qmtest::StampRecord(kBcdDate, kBcdTime),
        qmtest::BootRegionRecord(kBootRegion, 0),
    })));

    // The boot block: some code, the saved item, a build stamp.
    b.Put(kTop, CodeBytes(0x2000, 9));
    b.Put(kTop + kSavedItem, {'Q', 'M', 'S', 'A', 'M', 'P', 'L', 'E'});
    b.Put(kTop + kBcdDate, {0x20, 0x26, 0x01, 0x01});
    b.Put(kTop + kBcdTime, {0x12, 0x00, 0x00});
    b.Put(kTop + 0xFFF5, qmtest::TextBytes("01/01/26"));
    b.PutLe32(kTop + kBootChecksum, 0);

    qmtest::BuiltRom built = b.Build();
    Bytes& rom = built.bytes;

    // Boot block checksum: the 32-bit word sum of the top 64 KiB becomes zero.
    qm::StoreLe32(&rom[kTop + kBootChecksum], 0u - WordSum(rom, kTop, kBootBlockSize));

    // Signature slot checksum over the module area, from the lowest header (the build-record
    // module, rounded down to 8 bytes) to the end of the slot.
    const std::uint32_t lowest = (built.linkOffsets.back() - rom_layout::kHeaderLink) & ~7u;
    const std::uint32_t end = kSlotOffset + rom_layout::kSlotSize;
    const std::uint32_t length = end - lowest;
    std::uint8_t* s = &rom[kSlotOffset];
    qm::StoreLe16(s + rom_layout::kSlotCheckedLength,
                  static_cast<std::uint16_t>(length < 0x80000 ? length / 8 : 0xFFFF));
    qm::StoreLe32(s + rom_layout::kSlotChecksum, 0);
    const std::uint32_t covered = (length < 0x80000 ? length / 8 : 0xFFFF) * 8;
    qm::StoreLe32(s + rom_layout::kSlotChecksum, 0u - WordSum(rom, end - covered, covered));
    return rom;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    if (RomWriteFile(path.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
        rom_status::kOk)
        throw std::runtime_error("cannot write " + path.string());
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    const bool force = std::erase(words, std::string("--force")) != 0;
    const bool help = words.size() == 1 && (words[0] == "--help" || words[0] == "-h");
    if (words.size() != 1 || help || words[0].starts_with("-")) {
        std::fprintf(help ? stdout : stderr,
                     "Usage: quilmark-sample [--force] OUTDIR\n"
                     "Writes OUTDIR/sample.rom, OUTDIR/logo_640x480.bmp and "
                     "OUTDIR/logo_640x80.bmp.\n"
                     "Existing files are replaced only with --force.\n");
        return help ? 0 : 2;
    }
    try {
        const std::filesystem::path dir(words[0]);
        // Nothing is written unless all of it may be.
        for (const char* name : {"sample.rom", "logo_640x480.bmp", "logo_640x80.bmp"}) {
            std::error_code ec;
            if (!force && std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) {
                std::fprintf(stderr, "quilmark-sample: %s: file exists (use --force to replace it)\n",
                             (dir / name).c_str());
                return 1;
            }
        }
        std::filesystem::create_directories(dir);
        Write(dir / "sample.rom", MakeRom());
        Write(dir / "logo_640x480.bmp",
              Bmp4(640, 480, kCool, [](std::uint32_t x, std::uint32_t y) {
                  return NewLogoPixel(x, y, 640, 480);
              }));
        Write(dir / "logo_640x80.bmp", Bmp4(640, 80, kCool, [](std::uint32_t x, std::uint32_t y) {
                  return NewLogoPixel(x, y, 640, 80);
              }));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "quilmark-sample: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quilmark-sample: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "quilmark-sample: unexpected error\n");
        return 1;
    }
    return 0;
}
