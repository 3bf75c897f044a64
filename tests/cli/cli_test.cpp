// quilmark-cli as a program: exit status, what it writes and what it leaves alone.
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

#include "common/bytes.h"
#include "romlib/rom_layout.h"
#include "rombuilder/rom_records.h"

namespace {

using namespace qmcli;

// The pixel rows of a 4-bit BMP with the width and height it claims.
Bytes Pixels(const Bytes& bmp) {
    // Bytes 10 to 13 of a BMP file say where its pixel data starts. Cutting there keeps the
    // headers and the colour table out of a comparison, so two pictures match here on their rows
    // alone. When the field cannot be read or points past the end, the result is empty rather than
    // a range that starts outside the vector.
    const auto offset = qm::ReadLe32(bmp, 10);
    if (!offset || *offset > bmp.size()) return {};
    return Bytes(bmp.begin() + *offset, bmp.end());
}

// The steps build on each other: new.rom is made from the sample, both.rom from new.rom, and
// again.rom repeats the first step for the byte comparison at the end. ASSERT stops the test where
// a later step would read a file that was not made.
TEST_F(CliTest, ReplacedRomVerifiesAndGivesBackTheNewPicture) {
    const std::string stamp = "2026-03-04 05:06:07";
    Result r = Run({"replace", Sample("sample.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                    "-o", In("new.rom"), "--stamp-time", stamp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(In("new.rom")), fs::file_size(Sample("sample.rom")));

    r = Run({"verify", In("new.rom")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectLayoutHolds(In("new.rom"));

    // The logo is read back through the program too, which tests the way in and the way out
    // together. Whole files are not compared: a logo held as GRFX keeps six bits of each colour
    // intensity, so the colour table can come back with other values (255 returns as 252) while
    // the pixel rows stay the same.
    r = Run({"save-logo", In("new.rom"), "--kind", "oem", "-o", In("back.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes back = ReadAll(In("back.bmp"));
    const Bytes put = ReadAll(Sample("logo_640x480.bmp"));
    EXPECT_EQ(qm::ReadLe32(back, 18), qm::ReadLe32(put, 18));
    EXPECT_EQ(qm::ReadLe32(back, 22), qm::ReadLe32(put, 22));
    EXPECT_EQ(Pixels(back), Pixels(put));

    // The small logo goes in the same way, on top of the first replace.
    r = Run({"replace", In("new.rom"), "--kind", "small", Sample("logo_640x80.bmp"), "-o",
             In("both.rom"), "--stamp-time", stamp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run({"verify", In("both.rom")}).status, 0);
    ExpectLayoutHolds(In("both.rom"));
    ASSERT_EQ(Run({"save-logo", In("both.rom"), "--kind", "small", "-o", In("small.bmp")}).status, 0);
    EXPECT_EQ(Pixels(ReadAll(In("small.bmp"))), Pixels(ReadAll(Sample("logo_640x80.bmp"))));

    // A fixed stamp makes the build reproducible.
    ASSERT_EQ(Run({"replace", Sample("sample.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                   "-o", In("again.rom"), "--stamp-time", stamp})
                  .status,
              0);
    EXPECT_EQ(ReadAll(In("again.rom")), ReadAll(In("new.rom")));
}

TEST_F(CliTest, SizeWarningWithoutYesIsCancelledAndWritesNothing) {
    const std::string picture = std::string(QUILMARK_TEST_DATA) + "/data/pictures/bmp8_100x80.bmp";
    Result r = Run({"replace", Sample("sample.rom"), "--kind", "oem", picture, "-o", In("out.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quilmark-cli: " + picture +
                         ": Warning: It may be generated unexpected error because the "
                         "image Size not be 640x480 . (the picture is 100x80; --yes goes on; "
                         "--convert makes a 640x480 one)\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Files().empty());

    r = Run({"replace", Sample("sample.rom"), "--kind", "oem", picture, "-o", In("out.rom"), "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"out.rom"});
    ExpectLayoutHolds(In("out.rom"));
}

// The dialog puts a new logo in place of one whose body it cannot read; so does replace.
TEST_F(CliTest, ReplaceTakesThePlaceOfAnUnreadableLogo) {
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, qmtest::TextBytes("no picture here")));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    const Bytes rom = qmtest::SealBootBlock(b.Build().bytes);
    std::ofstream(In("odd.rom"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    const Result r = Run({"replace", In("odd.rom"), "--kind", "oem", Sample("logo_640x480.bmp"),
                          "-o", In("new.rom")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(In("odd.rom") + ": This Rom file doesn't contain valid Logo module\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Run({"verify", In("new.rom")}).status, 0);
    ExpectLayoutHolds(In("new.rom"));
    EXPECT_EQ(Run({"save-logo", In("new.rom"), "--kind", "oem", "-o", In("back.bmp")}).status, 0);
}

TEST_F(CliTest, ExistingOutputIsReplacedOnlyWithForce) {
    // Four known bytes stand for the user's file. After a refused run they must be there
    // unchanged, after a forced one they must be gone.
    const Bytes keep = {'k', 'e', 'e', 'p'};
    std::ofstream(In("out.rom"), std::ios::binary).write("keep", 4);
    std::ofstream(In("out.lzs"), std::ios::binary).write("keep", 4);
    // Each command ends with its output path. The loop relies on that: args.back() is the path at
    // first, and after --force is appended it is the element at size() - 2.
    const std::vector<std::vector<std::string>> commands = {
        {"replace", Sample("sample.rom"), "--kind", "oem", Sample("logo_640x480.bmp"), "-o", In("out.rom")},
        {"save-logo", Sample("sample.rom"), "--kind", "oem", "-o", In("out.rom")},
        {"extract", Sample("sample.rom"), "--index", "1", "-o", In("out.rom")},
        {"lzh", "compress", Sample("logo_640x480.bmp"), In("out.lzs")},
    };
    for (auto args : commands) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("file exists (use --force to replace it)"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(args.back()), keep) << args[0];
        args.push_back("--force");
        EXPECT_EQ(Run(args).status, 0) << args[0];
        EXPECT_NE(ReadAll(args[args.size() - 2]), keep) << args[0];
        // Three of the commands share out.rom, so the marker is written again for the next one.
        // Opening the stream truncates the file, which leaves exactly these four bytes whatever
        // the command had written.
        std::ofstream(args[args.size() - 2], std::ios::binary).write("keep", 4);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.lzs", "out.rom"}));
}

// A failure that the logo layer reports with a bare box, or with none, still tells the user
// which file and why.
TEST_F(CliTest, FailuresNameTheFileAndTheReason) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    const std::string pictures = std::string(QUILMARK_TEST_DATA) + "/data/pictures/";
    const std::string missing = In("missing.rom"), noFolder = In("nowhere/x.out");
    std::ofstream(In("afile"), std::ios::binary).write("x", 1);
    const std::string underFile = In("afile/x.out");
    // Appended, not "literal" + string: GCC 12 gives a false -Wrestrict alarm on that.
    const std::string notFolder = std::string("'").append(In("afile")).append("' is not a folder");
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;  // in this order on stderr
    } cases[] = {
        {{"replace", rom, "--kind", "oem", pic, "-o", noFolder},
         {noFolder + ": folder '" + In("nowhere") + "' does not exist"}},
        {{"save-logo", rom, "--kind", "small", "-o", noFolder, "--force"},
         {noFolder + ": folder '" + In("nowhere") + "' does not exist"}},
        {{"extract", rom, "--index", "1", "-o", underFile}, {notFolder}},
        {{"lzh", "compress", pic, noFolder}, {"does not exist"}},
        {{"replace", missing, "--kind", "oem", pic, "-o", In("x.rom")},
         {"quilmark-cli: " + missing + ": Error opening ROM file (cannot open the file, or it is "
          "empty; No such file or directory)\n"}},
        {{"save-logo", pic, "--kind", "oem", "-o", In("x.bmp")},
         {"quilmark-cli: " + pic + ": Error opening ROM file (size is not a multiple of 32 KiB; "
          "the file has 153718 bytes)\n"}},
        {{"replace", rom, "--kind", "oem", pictures + "jpeg_sos_first.jpg", "-o", In("x.rom")},
         {"jpeg_sos_first.jpg: no JPEG frame header"}},
        {{"replace", rom, "--kind", "oem", pictures + "bmp8_100x80.bmp", "-o", In("x.rom")},
         {"bmp8_100x80.bmp: Warning: It may be generated unexpected error",
          "bmp8_100x80.bmp: answered Cancel: standard input is not a terminal (--yes answers OK)\n"}},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << "\n" << r.err;
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = r.err.find(line, at);
            EXPECT_NE(at, std::string::npos) << "wanted: " << line << "\ngot: " << r.err;
            if (at == std::string::npos) break;
        }
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"afile"});
}

// --force replaces a regular file only: a link stays and its file gets the bytes; a device or
// pipe is refused before any work rather than renamed over.
TEST_F(CliTest, ForceWritesThroughALinkAndRefusesAPipe) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // Nobody reads from this pipe. Opening it for writing would normally block until a reader
    // comes, so a command that did not check first could hang here instead of failing.
    ASSERT_EQ(::mkfifo(In("pipe").c_str(), 0600), 0);
    std::ofstream(In("real.out"), std::ios::binary).write("keep", 4);
    fs::create_symlink("real.out", In("link.out"));
    const std::vector<std::vector<std::string>> commands = {
        {"replace", rom, "--kind", "oem", pic, "-o"},
        {"save-logo", rom, "--kind", "oem", "-o"},
        {"extract", rom, "--index", "2", "-o"},
    };
    for (auto args : commands) {
        args.push_back(In("pipe"));
        args.push_back("--force");
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("pipe: not a regular file"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_fifo(In("pipe"))) << args[0];

        args[args.size() - 2] = In("link.out");
        EXPECT_EQ(Run(args).status, 0) << args[0];
        EXPECT_TRUE(fs::is_symlink(In("link.out"))) << args[0];
        // More than the four marker bytes in real.out proves that the output went through the link
        // to its target.
        EXPECT_GT(fs::file_size(In("real.out")), 4u) << args[0];
        std::ofstream(In("real.out"), std::ios::binary).write("keep", 4);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"link.out", "pipe", "real.out"}));
}

// Output that cannot be written fails: a script must not take a cut listing for a whole one.
TEST_F(CliTest, ListingThatCannotBeWrittenFails) {
    for (const char* args : {" info ", " verify "}) {
        // The command line is put together by hand because stdout has to go to /dev/full, where
        // writes fail for lack of space. Output may sit in a buffer until the program ends, so the
        // failure can surface as late as the last flush and still has to change the status.
        const std::string command = Quote(QUILMARK_CLI) + args + Quote(Sample("sample.rom")) +
                                    " </dev/null >/dev/full 2>" + Quote(In("err"));
        const int raw = std::system(command.c_str());
        // std::system gives a wait status, not the exit code: WIFEXITED tells a normal end from
        // death by a signal, and only then does WEXITSTATUS mean anything.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << args << raw;
        EXPECT_NE(ReadText(In("err")).find("quilmark-cli: standard output: "), std::string::npos);
    }
}

TEST_F(CliTest, UsageErrorsExitTwoAndWriteNothing) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // Some rows look nearly right. 2026-02-30 has the proper shape but is no day of the calendar,
    // --yes belongs to replace and not to verify, and an empty output name is refused in both
    // spellings. The ROM and the picture are the good samples, so it is the command line alone
    // that earns status 2.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"info"},
        {"extract", rom, rom, "--index", "1", "-o", In("x.rom")},
        {"info", rom, "--jsn"},
        {"replace", rom, "--kind", "oem", pic},
        {"replace", rom, "--kind", "big", pic, "-o", In("x.rom")},
        {"replace", rom, "--kind", "oem", pic, "-o", In("x.rom"), "--stamp-time", "2026-02-30 10:00:00"},
        {"replace", rom, "--kind", "oem", pic, "-o", In("x.rom"), "--stamp-time"},
        {"replace", rom, "--kind", "oem", "--kind", "small", pic, "-o", In("x.rom")},
        {"extract", rom, "--index", "one", "-o", In("x.rom")},
        {"save-logo", rom, "-o", In("x.rom")},
        {"lzh", "squash", pic, In("x.rom")},
        {"verify", rom, "--yes"},
        {"replace", rom, "--kind", "oem", pic, "-o", ""},
        {"save-logo", rom, "--kind", "oem", "--output="},
    };
    for (const auto& args : cases) {
        const Result r = Run(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << line;
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(CliTest, HelpForTheProgramAndEachCommand) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"info", "--help"}, {"extract", "-h"}, {"save-logo", "--help"},
             {"replace", "--help"}, {"verify", "--help"}, {"lzh", "--help"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("Usage: quilmark-cli", 0), 0u) << r.out;
    }
}

TEST_F(CliTest, InfoListsTheSampleAndLzhRoundTrips) {
    Result r = Run({"info", Sample("sample.rom"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"rom_size\":1048576"), std::string::npos);
    // The logo objects carry more fields than these two; read them as JSON.
    const nlohmann::json listing = nlohmann::json::parse(r.out);
    for (const char* kind : {"oem", "small"}) {
        EXPECT_EQ(listing["logos"][kind]["present"], true) << kind;
        EXPECT_EQ(listing["logos"][kind]["format"], "GRFX") << kind;
    }
    // Offsets are file offsets: the slot holds the signature 10 bytes in, and 6 bytes behind
    // each module's link field lies its type. Modules come in table order.
    const Bytes rom = ReadAll(Sample("sample.rom"));
    std::smatch m;
    // m holds iterators into r.out, so r may not be assigned again before m[1] has been read. The
    // search expects JSON written without spaces, as does the pattern for modules below.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"("signature_offset":(\d+),)")));
    const std::size_t slot = std::stoul(m[1]);
    ASSERT_LT(slot + 18, rom.size());
    EXPECT_EQ(std::string(rom.begin() + slot + 10, rom.begin() + slot + 18), "ZOQBIOSC");
    // Captures index, type, rom_offset and block, in the order in which info writes them. The part
    // [^}]* skips the fields between type and rom_offset without running on into the next object.
    const std::regex module(
        R"re(\{"index":(\d+),"type":(\d+),[^}]*"rom_offset":(\d+),"block":"([^"]*)")re");
    std::size_t index = 0;
    std::vector<std::string> blocks;
    // index counts the matches, so comparing it with the listed number shows that the modules are
    // numbered from 0 without a gap.
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), module);
         it != std::sregex_iterator(); ++it, ++index) {
        EXPECT_EQ(std::stoul((*it)[1]), index);
        const std::size_t link = std::stoul((*it)[3]);
        ASSERT_LT(link + 6, rom.size());
        EXPECT_EQ(rom[link + 6], std::stoul((*it)[2])) << "module " << index;
        blocks.push_back((*it)[4]);
    }
    EXPECT_GE(index, 3u);
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "EBB"), blocks.end());
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), ""), blocks.end());
    r = Run({"info", Sample("sample.rom")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("EBB"), std::string::npos);

    ASSERT_EQ(Run({"lzh", "compress", Sample("logo_640x480.bmp"), In("l.lzs")}).status, 0);
    ASSERT_EQ(Run({"lzh", "decompress", In("l.lzs"), In("l.bmp")}).status, 0);
    EXPECT_EQ(ReadAll(In("l.bmp")), ReadAll(Sample("logo_640x480.bmp")));
    // A stream cut short is refused, not expanded into wrong bytes.
    Bytes cut = ReadAll(In("l.lzs"));
    // The first half is a sound beginning of a stream, so refusing it depends on noticing that the
    // input is too short. Bytes expanded up to that point must not stay behind as cut.bin.
    cut.resize(cut.size() / 2);
    std::ofstream(In("cut.lzs"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    r = Run({"lzh", "decompress", In("cut.lzs"), In("cut.bin")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(In("cut.bin")));
}

}  // namespace

namespace {

using namespace qmcli;

// extract writes a module's body as the ROM holds it: a stored body as it is, a compressed one
// expanded, a multi-part one joined.
TEST_F(CliTest, ExtractWritesTheBodyOfTheModule) {
    const std::string data = std::string(QUILMARK_TEST_DATA) + "/data/lzh/";
    Bytes stored(37);
    // The values run 1, 8, 15 up to 36 * 7 + 1 = 253, all different and none wrapped, so a lost or
    // shifted byte changes the comparison.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Each part has its own length and fill value: joined they are 24 + 12 + 30 = 66 bytes, and
    // parts missing or in the wrong order cannot give the same result.
    const std::vector<Bytes> pieces = {Bytes(24, 4), Bytes(12, 5), Bytes(30, 6)};
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(0x01, stored));
    b.AddModule(qmtest::Module(0x30, qmtest::ReadFileBytes(data + "text.lzs")).Compressed());
    b.AddMultiPart(qmtest::Module(0x32), pieces);
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    const Bytes rom = b.Build().bytes;
    std::ofstream(In("in.rom"), std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));

    Bytes joined;
    for (const Bytes& p : pieces) joined.insert(joined.end(), p.begin(), p.end());
    // Table order: the chain's modules, the parts of 0x32 at 2 and 3, its final part at 4.
    const std::vector<std::pair<int, Bytes>> cases = {
        {0, stored}, {1, qmtest::ReadFileBytes(data + "text.bin")}, {4, joined}};
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        std::string name = "m";
        name += std::to_string(index);
        const std::string out = In(name);
        const Result r = Run({"extract", In("in.rom"), "--index", std::to_string(index), "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(out), expected);
    }
}

}  // namespace
