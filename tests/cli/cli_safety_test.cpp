// replace on ROMs that need care: a damaged input is refused unless asked, a doubled ROM is
// written doubled, --keep-stamp reproduces the input, --dry-run writes nothing, and the free
// space that info reports is what a replace finds.
#include <cstdio>

#include "common/bytes.h"
#include "romlib/rom_layout.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/damage_cases.h"
#include "rombuilder/rom_records.h"

namespace {

using namespace qmcli;

const char kStamp[] = "--stamp-time=2026-05-06 07:08:09";

// A 256-colour 16x16 BMP (grey palette) followed by bytes no compressor shrinks, `size` bytes in
// all (at least 1334): the body goes into the ROM as it is. Its size brings a warning (--yes).
Bytes Bmp256OfSize(std::size_t size) {
    Bytes b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    qm::StoreLe32(&b[2], static_cast<std::uint32_t>(size));
    qm::StoreLe32(&b[10], 54 + 1024);
    qm::StoreLe32(&b[14], 40);
    qm::StoreLe32(&b[18], 16);
    qm::StoreLe32(&b[22], 16);
    qm::StoreLe16(&b[26], 1);
    qm::StoreLe16(&b[28], 8);
    for (std::size_t i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<std::uint8_t>(i);
    std::uint32_t x = 12345;
    for (std::size_t i = 54 + 1024; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<std::uint8_t>(x >> 23);
    }
    return b;
}

// A 256 KiB ROM whose full-screen logo is a stored 256-colour BMP (so a new body stays stored),
// sealed by one replace: the fixture builder leaves the boot block without its checksum.
std::string StoredLogoRom(CliTest& test, const std::string& name) {
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, Bmp256OfSize(2000)));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    const std::string raw = test.In(name + ".raw"), picture = test.In(name + ".bmp");
    WriteAll(raw, qmtest::SealBootBlock(b.Build().bytes));
    WriteAll(picture, Bmp256OfSize(3000));
    const Result r = test.Run({"replace", raw, "--kind", "oem", picture, "-o", test.In(name),
                               "--yes", kStamp});
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove(raw);
    fs::remove(picture);
    return test.In(name);
}

TEST_F(CliTest, DamagedRomIsRefusedAndForcedKeepsTheEvidence) {
    const Bytes good = ReadAll(Sample("sample.rom"));
    for (const qmtest::DamageCase& c : qmtest::SampleDamageCases()) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        WriteAll(In("bad.rom"), bad);
        Result r = Run({"replace", In("bad.rom"), "--kind", "oem", Sample("logo_640x480.bmp"), "-o",
                        In("out.rom")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the ROM looks damaged: nothing written ("), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(In("out.rom")));
        r = Run({"verify", In("bad.rom")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.failure), std::string::npos) << r.out;

        r = Run({"replace", In("bad.rom"), "--kind", "oem", Sample("logo_640x480.bmp"), "-o",
                 In("out.rom"), "--ignore-checksums"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
        r = Run({"verify", In("out.rom")});
        if (c.kept == nullptr) {
            EXPECT_EQ(r.status, 0) << r.out;
        } else {
            // The modules left unchanged keep what they stored: the output fails where the
            // input did.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find(c.kept), std::string::npos) << r.out;
        }
        fs::remove(In("out.rom"));
    }
    // extract and save-logo warn about the damaged module and go on.
    Bytes bad = good;
    bad[0xE0018 + 40] ^= 0x01;  // the extended boot block's module, module 0
    WriteAll(In("bad.rom"), bad);
    const Result r = Run({"extract", In("bad.rom"), "--index", "0", "-o", In("m0.bin")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + In("bad.rom") + ": module 0: checksum does not hold"),
              std::string::npos)
        << r.err;
}

TEST_F(CliTest, DoubledRomIsWrittenDoubled) {
    WriteAll(In("double.rom"), qmtest::Doubled(ReadAll(Sample("sample.rom"))));
    const Result r = Run({"replace", In("double.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                          "-o", In("out.rom"), kStamp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(2097152 bytes, two identical halves as the input)"), std::string::npos)
        << r.out;
    const Bytes out = ReadAll(In("out.rom"));
    ASSERT_EQ(out.size(), 2u * 0x100000);
    const Bytes half(out.begin(), out.begin() + 0x100000);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), out.begin() + 0x100000));
    EXPECT_EQ(Run({"verify", In("out.rom")}).status, 0);
    WriteAll(In("half.rom"), half);
    ExpectLayoutHolds(In("half.rom"));
    // The same replace of the single ROM gives the half.
    ASSERT_EQ(Run({"replace", Sample("sample.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                   "-o", In("single.rom"), kStamp})
                  .status,
              0);
    EXPECT_TRUE(ReadAll(In("single.rom")) == half);
}

// The logo saved from a ROM and put back with --keep-stamp gives the ROM back byte for byte,
// once the ROM is one the rebuild made (the sample maker packs its modules a little apart from
// the rebuild, so the sample is first rebuilt once).
TEST_F(CliTest, KeepStampWithTheSavedLogoGivesBackTheInput) {
    const std::string sample = In("sample_rebuilt.rom");
    ASSERT_EQ(Run({"replace", Sample("sample.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                   "-o", sample, "--keep-stamp"})
                  .status,
              0);
    const std::string stored = StoredLogoRom(*this, "stored.rom");
    const struct {
        std::string rom;
        std::vector<const char*> kinds;
        const char* picture;
    } cases[] = {
        {sample, {"oem", "small"}, "logo.bmp"},
        {stored, {"oem"}, "logo.bmp"},
    };
    for (const auto& c : cases) {
        for (const char* kind : c.kinds) {
            SCOPED_TRACE(c.rom + " " + kind);
            ASSERT_EQ(Run({"save-logo", c.rom, "--kind", kind, "-o", In(c.picture), "--force"}).status, 0);
            const Result r = Run({"replace", c.rom, "--kind", kind, In(c.picture), "-o",
                                  In("again.rom"), "--keep-stamp", "--force", "--yes"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(ReadAll(In("again.rom")) == ReadAll(c.rom));
        }
    }
    // The stamp the success line names is the input's.
    const Result r = Run({"replace", stored, "--kind", "oem", In("logo.bmp"), "--dry-run",
                          "--keep-stamp", "--yes"});
    EXPECT_NE(r.out.find("; stamp 2026-05-06 07:08:09"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"replace", stored, "--kind", "oem", In("logo.bmp"), "--dry-run",
                   "--keep-stamp", kStamp})
                  .status,
              2);
}

TEST_F(CliTest, DryRunWritesNothing) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"-o", In("out.rom")}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {"replace", Sample("sample.rom"), "--kind", "oem",
                                         Sample("logo_640x480.bmp"), "--dry-run", kStamp};
        args.insert(args.end(), extra.begin(), extra.end());
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("Dry run, nothing written: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("1048576 bytes; full-screen logo GRFX, compressed "), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("; stamp 2026-05-06 07:08:09; sha256 "), std::string::npos) << r.out;
    }
    EXPECT_TRUE(Files().empty());
}

// info --json read by Python's json module; the largest logo it reports fits, four bytes more
// do not.
TEST_F(CliTest, InfoJsonFreeSpaceIsWhatAReplaceFinds) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) {
        if (std::getenv("CI") != nullptr) FAIL() << "python3 is missing";
        GTEST_SKIP() << "python3 is missing";
    }
    const std::string rom = StoredLogoRom(*this, "stored.rom");
    ASSERT_EQ(Run({"info", rom, "--json"}).status, 0);
    const std::string read =
        "python3 -c 'import json, sys\n"
        "d = json.loads(sys.stdin.read())\n"
        "oem = d[\"logos\"][\"oem\"]\n"
        "assert d[\"schema\"] >= 1 and d[\"checksums\"][\"ok\"] is True, d\n"
        "assert (oem[\"format\"], oem[\"width\"], oem[\"height\"], oem[\"colours\"]) == "
        "(\"BMP\", 16, 16, 256), oem\n"
        "assert d[\"free_bytes\"] == oem[\"largest_stored_size\"] - oem[\"stored_size\"], d\n"
        "print(oem[\"largest_stored_size\"])' <" +
        Quote(In(".info")) + " >" + Quote(In(".largest"));
    std::string info = Quote(QUILMARK_CLI) + " info --json " + Quote(rom) + " >" + Quote(In(".info"));
    ASSERT_EQ(std::system(info.c_str()), 0);
    ASSERT_EQ(std::system(read.c_str()), 0);
    const std::size_t largest = std::stoul(ReadText(In(".largest")));
    fs::remove(In(".info"));
    fs::remove(In(".largest"));
    ASSERT_GT(largest, 3000u);

    WriteAll(In("fits.bmp"), Bmp256OfSize(largest));
    Result r = Run({"replace", rom, "--kind", "oem", In("fits.bmp"), "-o", In("fits.rom"), "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("; 0 bytes free;"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"verify", In("fits.rom")}).status, 0);

    WriteAll(In("over.bmp"), Bmp256OfSize(largest + 1));
    r = Run({"replace", rom, "--kind", "oem", In("over.bmp"), "-o", In("over.rom"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error !! ROM space isn't enough .It exceeded "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(In("over.rom")));
}

}  // namespace
