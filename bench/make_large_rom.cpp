// Writes a 16 MiB ROM for the interruption harness (bench/kill_replace.sh): a compressed
// full-screen logo (the LZH stream of the 100x80 test BMP) and twelve stored 1 MiB code
// modules of pseudo-random bytes, so that a replace rebuilds and writes the whole 16 MiB.
//   make_large_rom LOGO.lzs OUT.rom
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>

#include "romlib/rom_layout.h"
#include "rombuilder/rom_records.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_large_rom LOGO.lzs OUT.rom\n");
        return 2;
    }
    try {
        qmtest::RomBuilder b = qmtest::BasicRom(16u << 20, true);
        b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, qmtest::ReadFileBytes(argv[1])).Compressed());
        std::mt19937 gen(25);
        for (std::uint16_t i = 0; i < 12; ++i) {
            qmtest::Bytes code(1u << 20);
            for (auto& byte : code) byte = static_cast<std::uint8_t>(gen());
            b.AddModule(qmtest::Module(static_cast<std::uint8_t>(0x20 + i), std::move(code)));
        }
        b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(true))));
        const qmtest::Bytes rom = b.Build().bytes;
        std::ofstream(argv[2], std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_large_rom: %s\n", e.what());
        return 1;
    }
    return 0;
}
