// quilmark-cli on input made to exhaust it: sizes far beyond what a ROM or a logo can hold, and
// damaged LZH streams. Every command stays within a memory limit (set on the command line in
// the Release build; the sanitizer build reserves too much address space for one) and says why.
#include <random>

#include "tests/cli/cli_fixture.h"

#include "common/bytes.h"
#include "romlib/rom_layout.h"
#include "tests/support/memory_limit.h"
#include "rombuilder/rom_records.h"

namespace {

using namespace qmcli;

// 256 MiB, or 268435456 bytes: well above the 16 MiB a module may expand to, yet far below the
// sizes claimed by the worst inputs here.
constexpr std::uint64_t kLimit = 256u << 20;

// Reads the file anew on each call, so every caller gets a copy it may damage.
Bytes LogoStream() {
    return qmtest::ReadFileBytes(std::string(QUILMARK_TEST_DATA) + "/data/pictures/bmp4_100x80_cu2.lzs");
}

// A 256 KiB ROM whose first module (table index 0) is a compressed full-screen logo holding
// `stream`.
Bytes LogoRom(const Bytes& stream) {
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    // The order of the AddModule calls matters: the tests reach the logo with --index 0.
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, stream).Compressed());
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    return b.Build().bytes;
}

// Changes only the little-endian word at offset 4, the expanded size. The stream's own length and
// its coded data stay good, so the claim is the only thing wrong. 0xFFFFFFCD, for example, is
// stored as CD FF FF FF.
Bytes Claiming(std::uint32_t expanded) {
    Bytes stream = LogoStream();
    qm::StoreLe32(stream.data() + 4, expanded);
    return stream;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliHarden : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Set after the base SetUp and used by every Run of the test. Run joins the prefix to the
        // program's name without a space, so the prefix has to bring its own separator.
        commandPrefix_ = qmtest::ShellMemoryLimit(kLimit);
    }
};

TEST_F(CliHarden, ALogoStreamClaimingGigabytesIsDamagedNotDecoded) {
    // 0xFFFFFFCD is 4294967245, the number info must print below. It is 51 short of 2^32, so
    // adding a little to it in 32 bits would wrap to a small size.
    WriteAll(In("bomb.rom"), qmtest::SealBootBlock(LogoRom(Claiming(0xFFFFFFCDu))));
    Result r = Run({"info", In("bomb.rom")});
    // For info, damage is something to report and not a failure, so the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Damaged modules\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "0Eh  its stream claims 4294967245 bytes")) << r.out;
    EXPECT_TRUE(Has(r.out, "full-screen (0Eh)  unknown format")) << r.out;
    r = Run({"info", "--json", In("bomb.rom")});
    EXPECT_TRUE(Has(r.out, "\"damaged\":true")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"schema\":3")) << r.out;

    r = Run({"extract", In("bomb.rom"), "--index", "0", "-o", In("body")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "more than the 16 MiB any module can expand to; nothing written")) << r.err;
    r = Run({"save-logo", In("bomb.rom"), "--kind", "oem", "-o", In("logo.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "This Rom file doesn't contain valid Logo module")) << r.err;
    // A replace refuses the damaged ROM; told to go on, it puts the damaged logo right, and the
    // result verifies (the damage was in the module replaced).
    r = Run({"replace", In("bomb.rom"), "--kind", "oem", Sample("logo_640x480.bmp"), "-o", In("new.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "the ROM looks damaged: nothing written (1 module stream does not decode")) << r.err;
    r = Run({"replace", In("bomb.rom"), "--kind", "oem", Sample("logo_640x480.bmp"), "-o", In("new.rom"),
             "--ignore-checksums"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"verify", In("new.rom")}).status, 0);
    // Neither body nor logo.bmp may appear, so the refused commands left nothing. Run has already
    // removed its own capture files.
    EXPECT_EQ(Files(), (std::vector<std::string>{"bomb.rom", "new.rom"}));
}

TEST_F(CliHarden, ExtractAndLzhTellADamagedStream) {
    struct Case {
        const char* name;
        Bytes stream;
        int extractStatus;
        std::string extractSays;
        std::string lzhSays;
    };
    Bytes cut = LogoStream();
    // Only the length word is halved; the bytes behind it are still in the vector. The decoder has
    // to stop where the word says, not where the data ends.
    qm::StoreLe32(cut.data(), static_cast<std::uint32_t>(cut.size() / 2));
    Bytes noise(2000);
    // The standard fixes the output of mt19937 for a given seed, so these bytes are the same
    // everywhere.
    std::mt19937 gen(15);
    for (auto& b : noise) b = static_cast<std::uint8_t>(gen());
    // Both header words are made plausible, with the true length of 2000 and a modest expansion of
    // 10000, so the fault lies in the coded bits and not in the sizes.
    qm::StoreLe32(noise.data(), 2000);
    qm::StoreLe32(noise.data() + 4, 10000);
    // The claims lie on both sides of the limit: 16777217 is the smallest size refused outright,
    // while 12582912 is allowed, so decoding starts and runs out of stream.
    const Case cases[] = {
        {"claims 256 MiB", Claiming(256u << 20), 1, "more than the 16 MiB", "not plausible"},
        {"claims 16 MiB + 1", Claiming((16u << 20) + 1), 1, "more than the 16 MiB", "not plausible"},
        {"claims 12 MiB from 4 KB", Claiming(12u << 20), 1, "the stream is damaged (the stream ends",
         "damaged LZH stream (the stream ends"},
        {"cut to half", cut, 1, "the stream is damaged (the stream ends", "damaged LZH stream (the stream ends"},
        {"random bits", noise, 1, "the stream is damaged", "damaged LZH stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(In("in.rom"), LogoRom(c.stream));
        Result r = Run({"extract", In("in.rom"), "--index", "0", "-o", In("body")});
        EXPECT_EQ(r.status, c.extractStatus) << r.err;
        EXPECT_TRUE(Has(r.err, c.extractSays)) << r.err;
        EXPECT_FALSE(fs::exists(In("body")));
        // Asked for, a damaged stream's expansion is written, with the warning; a claim beyond
        // any module is still refused.
        const bool expands = !Has(c.extractSays, "more than the 16 MiB");
        r = Run({"extract", In("in.rom"), "--index", "0", "-o", In("body"), "--force-damaged"});
        // The first two cases are refused even with --force-damaged; the other three are written
        // and end with 0.
        EXPECT_EQ(r.status, expands ? 0 : 1) << r.err;
        EXPECT_EQ(Has(r.err, "the bytes written may be wrong (--force-damaged)"), expands) << r.err;
        EXPECT_EQ(fs::exists(In("body")), expands);
        // The next case starts by checking that body does not exist. Removing a file that is not
        // there is no error.
        fs::remove(In("body"));

        // The same stream again as a bare file, since lzh decompress words its messages
        // differently and takes no ROM.
        WriteAll(In("in.lzs"), c.stream);
        r = Run({"lzh", "decompress", In("in.lzs"), In("out.bin")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.err, c.lzhSays)) << r.err;
        EXPECT_FALSE(fs::exists(In("out.bin")));
    }
}

TEST_F(CliHarden, FilesTooLargeAreRefusedForTheirSizeBeforeTheyAreRead) {
    ASSERT_TRUE(qmtest::MakeSparseFile(In("huge.rom"), 0xFFFFFFFFull));
    // 100000 is three times 32768 plus 1696, small enough to pass the size limit but not a whole
    // number of 32 KiB blocks.
    ASSERT_TRUE(qmtest::MakeSparseFile(In("odd.rom"), 100000));
    Result r = Run({"info", In("huge.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "the file is larger than 16 MiB, the largest ROM image supported")) << r.err;
    r = Run({"info", In("odd.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "size is not a multiple of 32 KiB")) << r.err;

    for (const char* name : {"huge.bmp", "huge.jpg", "huge.pcx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(qmtest::MakeSparseFile(In(name), 0xFFFFFFFFull));
        r = Run({"replace", Sample("sample.rom"), "--kind", "oem", In(name), "-o", In("new.rom")});
        EXPECT_EQ(r.status, 1);
        // A sparse file reads as zeros, which is no picture of any of these types. The message
        // about size therefore shows that the size was judged before the content.
        EXPECT_TRUE(Has(r.err, "The image file is larger than any logo this ROM can hold")) << r.err;
        EXPECT_FALSE(fs::exists(In("new.rom")));
        fs::remove(In(name));
    }
}

TEST_F(CliHarden, VerifyFailuresReachStandardError) {
    Bytes rom = ReadAll(Sample("sample.rom"));
    // The byte lies 0x11000 (69632) bytes before the end. XOR with 1 flips a single bit, so the
    // byte is sure to change whatever it held.
    rom[rom.size() - 0x10000 - 0x1000] ^= 0x01;  // a byte of the boot block
    WriteAll(In("bad.rom"), rom);
    const Result r = Run({"verify", In("bad.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "FAIL ")) << r.out;
    // Exactly one checksum may fail for the one changed byte; the total after "of" is left open.
    EXPECT_TRUE(Has(r.err, "bad.rom: 1 of ")) << r.err;
    EXPECT_TRUE(Has(r.err, "checksums fail (first: ")) << r.err;
}

TEST_F(CliHarden, ForceOntoADanglingLinkWritesThroughIt) {
    const std::string rom = Sample("sample.rom");
    const std::vector<std::vector<std::string>> commands = {
        {"replace", rom, "--kind", "oem", Sample("logo_640x480.bmp"), "-o"},
        {"save-logo", rom, "--kind", "oem", "-o"},
        {"extract", rom, "--index", "2", "-o"},
    };
    for (auto args : commands) {
        SCOPED_TRACE(args[0]);
        // The target is relative, so it resolves in the link's own folder, whatever folder the
        // program runs in. It does not exist yet, which makes the link dangling.
        fs::create_symlink("later.out", In("dangling.out"));
        args.push_back(In("dangling.out"));
        args.push_back("--force");
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // is_symlink looks at the link itself. Renaming a finished file over dangling.out would
        // have replaced the link and failed here.
        EXPECT_TRUE(fs::is_symlink(In("dangling.out")));
        EXPECT_GT(fs::file_size(In("later.out")), 0u);
        EXPECT_EQ(Files(), (std::vector<std::string>{"dangling.out", "later.out"}));
        // Removes the link and not its target, so later.out needs its own call. Both must go, as
        // create_symlink throws in the next pass if the name is taken.
        fs::remove(In("dangling.out"));
        fs::remove(In("later.out"));
    }
}

}  // namespace
