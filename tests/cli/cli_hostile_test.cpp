// quilmark-cli on inputs that are not files at all, on standard input beyond a command's limit and
// on names the system refuses: each ends at once with exit 1 and one line, and nothing is left in
// the program's temporary folder.
#include <sys/stat.h>

#include "tests/cli/cli_fixture.h"
#include "tests/support/memory_limit.h"

namespace {

using namespace qmcli;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliHostile : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // A private temporary folder, and a bound on time: a blocking open fails the test
        // instead of hanging it.
        tmp_ = dir_ / "tmp";
        fs::create_directories(tmp_);
        commandPrefix_ = "TMPDIR=" + Quote(tmp_.string()) + " timeout 20 ";
    }
    bool TmpEmpty() const { return fs::is_empty(tmp_); }
    fs::path tmp_;
};

TEST_F(CliHostile, APipeOrDeviceWhereAFileIsExpectedIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(In("fifo").c_str(), 0600), 0);
    const std::string rom = Sample("sample.rom");
    const std::string bmp = Sample("logo_640x480.bmp");
    const std::vector<std::vector<std::string>> commands = {
        {"info", In("fifo")},
        {"verify", In("fifo")},
        {"save-logo", In("fifo"), "--kind", "oem", "-o", In("out.bmp")},
        {"extract", In("fifo"), "--index", "0", "-o", In("out.bin")},
        {"replace", In("fifo"), "--kind", "oem", bmp, "-o", In("out.rom")},
        {"replace", rom, "--kind", "oem", In("fifo"), "-o", In("out.rom")},
        {"replace", rom, "--kind", "oem", "--convert", In("fifo"), "-o", In("out.rom")},
        {"convert", In("fifo"), "--kind", "oem", "-o", In("out.bmp")},
        {"lzh", "compress", In("fifo"), In("out.lzs")},
        {"info", "/dev/zero"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << r.err;  // 124 when timeout had to end it
        EXPECT_TRUE(Has(r.err, ": not a regular file\n")) << r.err;
        EXPECT_EQ(Files(), (std::vector<std::string>{"fifo", "tmp"}));
        EXPECT_TRUE(TmpEmpty());
    }
}

TEST_F(CliHostile, NamesTheSystemRefusesEndInOneLine) {
    fs::create_symlink("loop2", In("loop1"));
    fs::create_symlink("loop1", In("loop2"));
    const std::string longName = In(std::string(300, 'a') + ".bmp");
    for (const std::string& picture : {In("loop1"), longName}) {
        SCOPED_TRACE(picture.substr(picture.size() - 10));
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"replace", Sample("sample.rom"), "--kind", "oem", picture, "-o", In("out.rom")},
                 {"replace", Sample("sample.rom"), "--kind", "oem", "--convert", picture, "-o", In("out.rom")},
                 {"info", picture}}) {
            const Result r = Run(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_FALSE(Has(r.err, "terminate")) << r.err;
            EXPECT_TRUE(Has(r.err, "symbolic links") || Has(r.err, "name too long")) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// Standard input is read in memory, one byte past the command's limit at most, under a memory
// limit that a copy of a gigabyte would break; the messages name it "-".
TEST_F(CliHostile, StandardInputIsBoundedAndNamedDash) {
    const std::string limit = qmtest::ShellMemoryLimit(256u << 20);
    const struct {
        std::string command;
        const char* says;
    } cases[] = {
        {"info -", "-: standard input holds more than 16 MiB, the most this command takes"},
        {"lzh compress - " + Quote(In("out.lzs")), "more than 16 MiB"},
        {"convert - --kind oem -o " + Quote(In("out.bmp")), "more than 64 MiB"},
        {"replace " + Quote(Sample("sample.rom")) + " --kind oem --convert - -o " + Quote(In("out.rom")),
         "more than 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string shell = limit + "head -c 1073741824 /dev/zero | TMPDIR=" + Quote(tmp_.string()) +
                                  " " + Quote(QUILMARK_CLI) + " " + c.command + " 2>" + Quote(In("err"));
        const int raw = std::system(("bash -c " + Quote(shell)).c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
        const std::string err = ReadText(In("err"));
        EXPECT_TRUE(Has(err, c.says)) << err;
        fs::remove(In("err"));
        EXPECT_EQ(Files(), (std::vector<std::string>{"tmp"}));
        EXPECT_TRUE(TmpEmpty());
    }
    // Within the limit: the ROM from standard input, its failure named "-".
    WriteAll(In("junk"), Bytes(1000, 0x55));
    Result r = Run({"info", "-"}, In("junk"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "quilmark-cli: -: Error opening ROM file (")) << r.err;
    r = Run({"info", "-"}, Sample("sample.rom"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TmpEmpty());
}

// A PNG whose header claims 6320 x 6320 (39.9 megapixels, within the limits) with a correct
// CRC: the decoder sizes the picture before it finds the data short.
Bytes PngClaiming6320() {
    Bytes png = ReadAll(std::string(QUILMARK_TEST_DATA) + "/data/convert/flat_text_640x480.png");
    const auto be32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    be32(16, 6320);
    be32(20, 6320);
    std::uint32_t crc = 0xFFFFFFFFu;  // over the IHDR chunk's type and data
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    be32(29, ~crc);
    return png;
}

// Out of memory is one line and exit 1, not an abort.
TEST_F(CliHostile, OutOfMemoryEndsInOneLine) {
    if (qmtest::UnderAddressSanitizer()) GTEST_SKIP() << "no address-space limit under ASan";
    WriteAll(In("big.png"), PngClaiming6320());
    commandPrefix_ = qmtest::ShellMemoryLimit(100u << 20) + commandPrefix_;
    const Result r = Run({"convert", In("big.png"), "--kind", "oem", "-o", In("out.bmp")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "quilmark-cli: out of memory; nothing written\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.png", "tmp"}));
}

// Outputs go through temporary files in their own folder that a kill cannot leave behind (see
// bench/kill_replace.sh for the kill itself), and standard output through memory alone: a
// reader that stops early (SIGPIPE) leaves nothing in $TMPDIR, nor does a picture converted for
// the replace or given a name for its type.
TEST_F(CliHostile, NothingIsLeftInTheTemporaryFolder) {
    const std::string rom = Quote(Sample("sample.rom"));
    const std::string tmp = "TMPDIR=" + Quote(tmp_.string()) + " " + Quote(QUILMARK_CLI);
    for (const std::string& command :
         {tmp + " save-logo " + rom + " --kind oem -o - | head -c 10 >/dev/null",
          "cat " + rom + " | " + tmp + " save-logo - --kind oem -o - | head -c 10 >/dev/null",
          tmp + " save-logo " + rom + " --kind oem -o - >/dev/full"}) {
        SCOPED_TRACE(command);
        std::system(("bash -c " + Quote(command) + " 2>/dev/null").c_str());
        EXPECT_TRUE(TmpEmpty());
    }
    fs::copy_file(Sample("logo_640x480.bmp"), In("logo.picture"));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"replace", Sample("sample.rom"), "--kind", "oem", In("logo.picture"), "-o", In("a.rom")},
             {"replace", Sample("sample.rom"), "--kind", "oem", "--convert", In("logo.picture"), "-o", In("b.rom")},
             {"save-logo", Sample("sample.rom"), "--kind", "oem", "-o", In("logo.bmp")}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(TmpEmpty());
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.rom", "b.rom", "logo.bmp", "logo.picture", "tmp"}));
}

TEST_F(CliHostile, LzhCompressRefusesMoreThanAModuleHolds) {
    ASSERT_TRUE(qmtest::MakeSparseFile(In("big.bin"), (16u << 20) + 1));
    const Result r = Run({"lzh", "compress", In("big.bin"), In("out.lzs")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "big.bin: larger than 16 MiB, the most a module holds; not compressed")) << r.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.bin", "tmp"}));
}

}  // namespace
