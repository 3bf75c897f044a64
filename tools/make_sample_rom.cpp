// qm-make-sample OUT: writes a small sample ZOQBIOS ROM (256 KiB, segmented links) made with the
// test fixture builder: a text module, a logo-sized module, a module with an alias header, a
// multi-part module and the build-record module, all stored.
#include <cstdio>
#include <exception>

#include "romlib/romlib.h"

#include "tests/support/rom_builder.h"
#include "tests/support/rom_records.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm-make-sample OUT\n");
        return 2;
    }
    using namespace qmtest;
    try {
        RomBuilder b = BasicRom(0x40000, false);
        b.AddModule(Module(0x0C, TextBytes("QUILMARK SAMPLE ROM")).Ids(0x0001, 0));
        Bytes logo(2048);
        for (std::size_t i = 0; i < logo.size(); ++i) logo[i] = static_cast<std::uint8_t>(i * 7);
        b.AddModule(Module(0x1A, logo).Ids(0x0002, 0));
        b.AddModule(Module(0x20, Bytes(64, 0x5A)).Ids(0x1234, 0x0001).Alias(0x21, 0x0003, 0));
        b.AddMultiPart(Module(0x30).Ids(0x0004, 0), {Bytes(100, 0x11), Bytes(60, 0x22)});
        b.AddModule(StoredRecordModule(RecordList(BasicRecords(false))));
        const BuiltRom rom = b.Build();

        const RomStatus status = RomWriteFile(argv[1], rom.bytes.data(),
                                              static_cast<std::uint32_t>(rom.bytes.size()));
        if (status != rom_status::kOk) {
            std::fprintf(stderr, "qm-make-sample: cannot write %s (status %u)\n", argv[1], status);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qm-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
