// Files the way Linux tools take them: "-" for standard input and output, a picture's type from
// its content, a saved logo's extension, the LZH codec on any input, and the helper programs.
#include "common/bytes.h"
#include "tests/cli/cli_fixture.h"

namespace {

using namespace qmcli;

// Nearly every check compares the program with itself: the same command is run once with "-" and
// once with a named file, and both must give the same bytes. Run's second argument is the path of
// the file fed to standard input.
TEST_F(CliTest, DashReadsStandardInputAndWritesStandardOutput) {
    const std::string rom = Sample("sample.rom");
    // Equal output also means that info does not print the name it was given, since one run sees
    // "-" and the other a full path.
    EXPECT_EQ(Run({"info", "-"}, rom).out, Run({"info", rom}).out);
    EXPECT_EQ(Run({"verify", "-"}, rom).status, 0);

    // Run reads captured standard output back in binary, so r.out holds the picture's exact bytes,
    // zeros included.
    Result r = Run({"save-logo", rom, "--kind", "oem", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run({"save-logo", rom, "--kind", "oem", "-o", In("logo.bmp")}).status, 0);
    EXPECT_EQ(r.out, ReadText(In("logo.bmp")));

    r = Run({"extract", "-", "--index", "1", "-o", "-"}, rom);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run({"extract", rom, "--index", "1", "-o", In("m1.bin")}).status, 0);
    EXPECT_EQ(r.out, ReadText(In("m1.bin")));

    // A picture on standard input is known by its content.
    r = Run({"replace", rom, "-", "--kind", "oem", "-o", In("new.rom"),
             "--stamp-time", "2026-01-02 03:04:05"},
            Sample("logo_640x480.bmp"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"verify", In("new.rom")}).status, 0);
    // A ROM written to standard output is the ROM's bytes alone; the result line goes to stderr.
    r = Run({"replace", rom, Sample("logo_640x480.bmp"), "--kind", "oem", "-o", "-",
             "--stamp-time", "2026-01-02 03:04:05"});
    ASSERT_EQ(r.status, 0) << r.err;
    // new.rom was made from the picture on standard input, this output from the same picture by
    // name. Both runs pass the same --stamp-time; a differing time could make the two ROMs differ.
    EXPECT_EQ(r.out, ReadText(In("new.rom")));
    EXPECT_NE(r.err.find("New logo is created: -"), std::string::npos) << r.err;
    // lzh through a pipe of its own.
    const std::string pipe = Quote(QUILMARK_CLI) + " lzh compress - -o - <" +
                             Quote(Sample("logo_640x80.bmp")) + " | " + Quote(QUILMARK_CLI) +
                             " lzh decompress - -o " + Quote(In("back.bmp"));
    // The shell returns the status of the last command in a pipe, so 0 here speaks for decompress
    // alone. A failed compress has to show there or in the comparison below.
    ASSERT_EQ(std::system(pipe.c_str()), 0);
    EXPECT_EQ(ReadAll(In("back.bmp")), ReadAll(Sample("logo_640x80.bmp")));
}

TEST_F(CliTest, PictureTypeComesFromTheContent) {
    const std::string rom = Sample("sample.rom");
    const Bytes bmp = ReadAll(Sample("logo_640x480.bmp"));
    // The eight-byte PNG signature, then the big-endian length 13 and the name of the IHDR chunk.
    // That is enough to tell the type, but not a whole picture.
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    WriteAll(In("logo.jpg"), bmp);
    // Two extensions, of which the last one counts: the expected message says PNG, not BMP.
    WriteAll(In("logo.BMP.png"), bmp);
    WriteAll(In("noname"), bmp);
    WriteAll(In("logo.pcx"), png);
    const struct {
        const char* picture;
        int status;
        const char* err;  // on stderr; empty: nothing said
    } cases[] = {
        {"logo.jpg", 1, "logo.jpg: the name says JPEG but the content is BMP; nothing written"},
        {"logo.BMP.png", 1, "logo.BMP.png: the name says PNG but the content is BMP"},
        {"logo.pcx", 1, "logo.pcx: the name says PCX but the content is PNG"},
        {"noname", 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = Run({"replace", rom, In(c.picture), "--kind", "oem", "--dry-run"});
        EXPECT_EQ(r.status, c.status) << c.picture << "\n" << r.err;
        // find("") succeeds at position 0 of any text, so an empty expectation would prove
        // nothing. That case gets its own branch, which demands silence.
        if (*c.err != '\0') {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.picture;
        }
    }
    // A JPEG named .jpeg is a JPEG: the picture check sees it (and finds this one no picture).
    WriteAll(In("logo.jpeg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});
    const Result r = Run({"replace", rom, In("logo.jpeg"), "--kind", "oem", "--dry-run"});
    EXPECT_EQ(r.status, 1);
    // Status 1 is expected either way, so only the message shows that the name got past the
    // extension check.
    EXPECT_EQ(r.err.find("Only BMP, JPG and PCX"), std::string::npos) << r.err;
}

// The names cover a contradicting extension in both cases of letters, the right one in both cases,
// an unknown one and none at all. Only the contradicting ones are refused.
TEST_F(CliTest, SaveLogoRefusesAnExtensionThatContradictsTheLogo) {
    const std::string rom = Sample("sample.rom");
    const struct {
        const char* name;
        int status;
    } cases[] = {{"a.jpg", 1}, {"a.PCX", 1}, {"a.bmp", 0}, {"a.BMP", 0}, {"a.logo", 0}, {"a", 0}};
    for (const auto& c : cases) {
        const Result r = Run({"save-logo", rom, "--kind", "small", "-o", In(c.name)});
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("the logo is saved as BMP"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("name the file with .bmp"), std::string::npos) << r.err;
        }
        // Every case has a name of its own, so a file found here was written by this run, and a
        // refused run must leave none.
        EXPECT_EQ(fs::exists(In(c.name)), c.status == 0) << c.name;
    }
}

// lzh compress writes a complete stream for every input, and says so when it is larger.
TEST_F(CliTest, LzhCompressWritesACompleteStreamForEveryInput) {
    Bytes noise(3000);
    std::uint32_t x = 7;
    // A generator with a fixed seed, so the noise is the same on each run; unsigned arithmetic
    // wraps at 32 bits. From 7 the first x is 3429651764, shifted right by 23 it is 408, and the
    // cast keeps 152. The high bits are taken because the low bits of such a generator repeat
    // quickly.
    for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    const struct {
        const char* name;
        Bytes bytes;
        bool larger;
    } cases[] = {
        {"empty", {}, true},
        {"one", {'a'}, true},
        {"noise", noise, true},
        {"text", Bytes(5000, 'z'), false},
    };
    for (const auto& c : cases) {
        WriteAll(In(c.name), c.bytes);
        // All cases share s.lzs and back, hence --force from the second pass on.
        const Result r = Run({"lzh", "compress", In(c.name), "-o", In("s.lzs"), "--force"});
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("is larger than the input") != std::string::npos, c.larger) << r.err;
        const Bytes stream = ReadAll(In("s.lzs"));
        // This must stop the test, because the loads below read eight bytes. Even the empty input
        // has to give more than those two words.
        ASSERT_GE(stream.size(), 9u);
        // The first little-endian word counts the whole stream, its own eight header bytes
        // included; the second is the size before compression, 5000 for the text case.
        EXPECT_EQ(qm::LoadLe32(stream.data()), stream.size()) << c.name;
        EXPECT_EQ(qm::LoadLe32(stream.data() + 4), c.bytes.size()) << c.name;
        ASSERT_EQ(Run({"lzh", "decompress", In("s.lzs"), In("back"), "--force"}).status, 0);
        EXPECT_EQ(ReadAll(In("back")), c.bytes) << c.name;
    }
}

TEST_F(CliTest, FailuresGiveTheSystemsReason) {
    const Result r = Run({"lzh", "compress", In("missing"), "-o", In("x")});
    EXPECT_EQ(r.status, 1);
    // The whole of stderr is compared, so a second line or a changed prefix fails too.
    EXPECT_EQ(r.err, "quilmark-cli: " + In("missing") + ": No such file or directory\n");
    const Result info = Run({"info", In("missing.rom")});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find(In("missing.rom") + ": Error opening ROM file (cannot open"),
              std::string::npos)
        << info.err;
    // The system's reason stands at the end of the parenthesis opened above; the words between the
    // two parts are left open.
    EXPECT_NE(info.err.find("No such file or directory)"), std::string::npos) << info.err;
}

TEST_F(CliTest, SampleMakerKeepsFilesAndRomChainHasHelp) {
    const std::string make = Quote(QUILMARK_SAMPLE) + " " + Quote(dir_.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    WriteAll(In("sample.rom"), {'k', 'e', 'e', 'p'});
    const int again = std::system(make.c_str());
    // WEXITSTATUS means something only after a normal exit, so a maker ended by a signal does not
    // pass as a refusal.
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 1);
    EXPECT_EQ(ReadAll(In("sample.rom")), (Bytes{'k', 'e', 'e', 'p'}));
    const std::string force = Quote(QUILMARK_SAMPLE) + " --force " + Quote(dir_.string()) + " >/dev/null";
    ASSERT_EQ(std::system(force.c_str()), 0);
    // The other ROM was made in the suite's own folder by an earlier run, so the maker's output
    // may depend on neither the folder nor the time.
    EXPECT_EQ(ReadAll(In("sample.rom")), ReadAll(Sample("sample.rom")));

    const std::string help = Quote(QM_ROM_CHAIN) + " --help >" + Quote(In("help.txt"));
    EXPECT_EQ(std::system(help.c_str()), 0);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(ReadText(In("help.txt")).rfind("Usage: qm-rom-chain ROM\n", 0), 0u);
}

}  // namespace
