// quilmark-cli as scripts use it: one JSON record per input, the digest of a written ROM, one
// picture into several ROMs, and the options that go together or not.
#include <nlohmann/json.hpp>

#include <pty.h>

#include "picture/decode.h"
#include "tests/cli/cli_fixture.h"

namespace qmcli {
namespace {

// sha256sum's digest of `path`: the written ROM judged by a tool that shares no code with ours.
std::string Sha256sum(const std::string& path) {
    // The command goes through a shell, so the path is quoted to stay one word whatever characters
    // it holds.
    const std::string command = "sha256sum " + Quote(path);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // An empty digest can match no real one, so a failure to start the tool shows up in the
    // caller's checks.
    if (pipe == nullptr) return {};
    // 64 hex digits are the whole of a SHA-256 digest. Reading 64 bytes stops just before the
    // blanks and the file name that sha256sum prints after them.
    char digest[65] = {};
    const std::size_t n = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    // Built from the count really read: if the tool printed nothing, the result is empty and not
    // 64 zero bytes.
    return std::string(digest, n);
}

// Three inputs, the middle one unreadable: three records in input order, each with "file", the
// middle one with "error" and nothing else of a listing; the exit status says one failed.
TEST_F(CliTest, JsonHasOneRecordPerInputInOrder) {
    const Bytes rom = ReadAll(Sample("sample.rom"));
    // 1000 bytes is no multiple of 32 KiB, so the file fails on its size alone; the same number
    // comes back in the error text checked below.
    WriteAll(In("cut.rom"), Bytes(rom.begin(), rom.begin() + 1000));
    for (const char* command : {"info", "verify"}) {
        SCOPED_TRACE(command);
        // The good ROM stands on both sides of the bad one. A program that stopped at the first
        // failure would lose the third record, and one that sorted or grouped its results would
        // move the failed one.
        Result r = Run({command, "--json", Sample("sample.rom"), In("cut.rom"), Sample("sample.rom")});
        EXPECT_EQ(r.status, 1);
        // parse throws on malformed text and on anything after the first JSON value, so this also
        // shows that nothing else was printed to standard output.
        const nlohmann::json all = nlohmann::json::parse(r.out);
        ASSERT_TRUE(all.is_array());
        ASSERT_EQ(all.size(), 3u);
        // The two good inputs are the first and the last; the failed one between them is checked
        // on its own below.
        for (std::size_t i : {0u, 2u}) {
            EXPECT_EQ(all[i]["file"], Sample("sample.rom"));
            EXPECT_FALSE(all[i].contains("error"));
            // One check serves both commands, so either key is enough to show that the record
            // holds real results.
            EXPECT_TRUE(all[i].contains("checksums") || all[i].contains("ok"));
        }
        EXPECT_EQ(all[1]["file"], In("cut.rom"));
        EXPECT_EQ(all[1]["error"],
                  "Error opening ROM file (size is not a multiple of 32 KiB; the file has 1000 bytes)");
        // An exact count of keys: a listing left half filled in by the failed input would raise it
        // above three.
        EXPECT_EQ(all[1].size(), 3u) << all[1];  // schema, file, error
        // The failed record carries the same schema number as a good one, so a script can check
        // the number before it looks for an error.
        EXPECT_EQ(all[1]["schema"], all[0]["schema"]);

        // One input: the record alone, as an object, failure or not.
        r = Run({command, "--json", In("cut.rom")});
        EXPECT_EQ(r.status, 1);
        // Indexing by a string key works on an object only; if the record were still wrapped in an
        // array, this would throw and the test would fail.
        EXPECT_EQ(nlohmann::json::parse(r.out)["file"], In("cut.rom"));
        r = Run({command, "--json", Sample("sample.rom")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(nlohmann::json::parse(r.out)["file"], Sample("sample.rom"));
    }
}

// The digest replace reports, in its line and its JSON record, is that of the bytes written.
TEST_F(CliTest, ReplaceReportsTheWrittenRomsSha256) {
    Result r = Run({"replace", Sample("sample.rom"), Sample("logo_640x480.bmp"), "--kind", "oem",
                    "-o", In("a.rom")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string digest = Sha256sum(In("a.rom"));
    // Stops here when sha256sum is missing or failed, so that the next check is not read as a
    // wrong digest from the program.
    ASSERT_EQ(digest.size(), 64u);
    // The newline in the searched text requires the digest to be the last thing on its line, with
    // nothing after its 64 digits.
    EXPECT_NE(r.out.find("; sha256 " + digest + "\n"), std::string::npos) << r.out;

    // The stamp's value is a separate argument here, while other tests join it to the option with
    // '='; both spellings have to work.
    r = Run({"replace", Sample("sample.rom"), Sample("logo_640x480.bmp"), "--kind", "oem", "-o",
             In("b.rom"), "--json", "--stamp-time", "2026-05-06 07:08:09"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], Sample("sample.rom"));
    EXPECT_EQ(j["output"], In("b.rom"));
    EXPECT_EQ(j["sha256"], Sha256sum(In("b.rom")));
    // The size is compared with the file on disk, not with the sample's, so it is checked as a
    // fact about what was written.
    EXPECT_EQ(j["size"], fs::file_size(In("b.rom")));
    EXPECT_EQ(j["format"], "GRFX");
    EXPECT_EQ(j["stamp"], "2026-05-06 07:08:09");
    // The key is there with the value false on a real run, so a script need not treat a missing
    // key as false.
    EXPECT_EQ(j["dry_run"], false);
}

// One picture into a board family: each ROM written into the folder under its own name; one that
// fails is reported and the others are still written.
TEST_F(CliTest, OnePictureIntoSeveralRoms) {
    fs::create_directories(In("a"));
    fs::create_directories(In("out"));
    // One input sits in a subfolder and the other does not. The outputs expected below are
    // out/board1.rom and out/board2.rom: only the file name is carried over, not the folder a/.
    fs::copy_file(Sample("sample.rom"), In("a/board1.rom"));
    fs::copy_file(Sample("sample.rom"), In("board2.rom"));
    const Bytes rom = ReadAll(Sample("sample.rom"));
    // 4096 bytes is less than one 32 KiB unit, so this ROM cannot be opened. It is put between the
    // good ones to show that the run goes on after a failure.
    WriteAll(In("cut.rom"), Bytes(rom.begin(), rom.begin() + 4096));
    // With several ROMs the last file argument is the picture and those before it are ROMs.
    const Result r = Run({"replace", In("a/board1.rom"), In("cut.rom"), In("board2.rom"),
                          Sample("logo_640x480.bmp"), "--kind", "oem", "--output-dir", In("out"),
                          "--json"});
    // One failed ROM makes the whole run end with 1, although two outputs were written; a script
    // has to read the records to learn which.
    EXPECT_EQ(r.status, 1) << r.err;
    const nlohmann::json all = nlohmann::json::parse(r.out);
    ASSERT_EQ(all.size(), 3u) << r.out;
    EXPECT_EQ(all[0]["output"], In("out/board1.rom"));
    EXPECT_TRUE(all[1].contains("error"));
    EXPECT_EQ(all[2]["output"], In("out/board2.rom"));
    // The failure is told on standard error as well as in the JSON record, with the name of the
    // ROM it belongs to.
    EXPECT_NE(r.err.find(In("cut.rom") + ": Error opening ROM file"), std::string::npos) << r.err;
    for (const char* name : {"out/board1.rom", "out/board2.rom"}) ExpectLayoutHolds(In(name));
    EXPECT_FALSE(fs::exists(In("out/cut.rom")));
}

// Options that do not go together, and the values --size takes.
TEST_F(CliTest, OptionsThatGoTogether) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // In order: converting against keeping the BMP, the same with the old option name, two ROMs
    // for one output file, a file and a folder both given as output, a size without JPEG output,
    // and a size that is not one of the three taken.
    const std::vector<std::vector<std::string>> usage = {
        {"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--convert", "--keep-bmp"},
        {"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--convert", "--no-convert"},
        {"replace", rom, rom, pic, "--kind", "oem", "-o", In("x.rom")},
        {"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--output-dir", In("")},
        {"convert", pic, "--kind", "oem", "-o", In("x.bmp"), "--size", "800x600"},
        {"convert", pic, "--kind", "oem", "-o", In("x.jpg"), "--as", "jpeg", "--size", "800x601"},
    };
    for (const auto& args : usage) {
        const Result r = Run(args);
        // Status 2 stands for a wrong command line, apart from the 1 that these tests expect when
        // the work itself fails.
        EXPECT_EQ(r.status, 2) << args.back() << "\n" << r.err;
    }
    // --no-convert is the old name of --keep-bmp, still taken but no longer shown.
    Result r = Run({"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--no-convert"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The picture stays a BMP in the ROM. Without the option the same picture is stored as GRFX,
    // as the JSON record in ReplaceReportsTheWrittenRomsSha256 shows, so this proves that the old
    // name still has its effect.
    EXPECT_NE(r.out.find("full-screen logo BMP"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"help", "replace"}).out.find("--no-convert"), std::string::npos);

    for (const char* size : {"640x480", "800x600", "1024x768"}) {
        const std::string out = In(std::string(size) + ".jpg");
        r = Run({"convert", pic, "--kind", "oem", "--as", "jpeg", "--size", size, "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        picture::RgbaImage image;
        std::string error;
        // The written JPEG is decoded again, so the size compared is that of the real image and
        // not one the program merely reports.
        ASSERT_TRUE(picture::DecodePicture(ReadAll(out), image, error)) << error;
        EXPECT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height), size);
    }
}

}  // namespace
}  // namespace qmcli

namespace qmcli {
namespace {

// Every command that reads a file takes "-" for standard input, and does what it does with the
// file named.
TEST_F(CliTest, StandardInputInEveryCommand) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // Makes the compressed input for the decompress case below, so it has to run before the table
    // is used.
    ASSERT_EQ(Run({"lzh", "compress", pic, In("logo.lzs")}).status, 0);
    // Both runs of a replace case get the same stamp. Their outputs are compared byte for byte,
    // and stamps that differed would make them unequal for a reason that has nothing to do with
    // standard input.
    const std::string stamp = "--stamp-time=2026-05-06 07:08:09";
    const struct {
        std::vector<std::string> named, dash;
        std::string input;  // what standard input holds
        std::string out;    // the file both write ("": standard output is compared)
    } cases[] = {
        {{"info", rom}, {"info", "-"}, rom, ""},
        {{"verify", "--json", rom}, {"verify", "--json", "-"}, rom, ""},
        {{"extract", rom, "--index", "1", "-o", "-"}, {"extract", "-", "--index", "1", "-o", "-"}, rom, ""},
        {{"save-logo", rom, "--kind", "oem", "-o", "-"}, {"save-logo", "-", "--kind", "oem", "-o", "-"}, rom, ""},
        {{"replace", rom, pic, "--kind", "oem", "-o", "-", stamp},
         {"replace", "-", pic, "--kind", "oem", "-o", "-", stamp}, rom, ""},
        {{"replace", rom, pic, "--kind", "oem", "-o", "-", stamp},
         {"replace", rom, "-", "--kind", "oem", "-o", "-", stamp}, pic, ""},
        {{"convert", pic, "--kind", "small", "-o", "-"}, {"convert", "-", "--kind", "small", "-o", "-"}, pic, ""},
        {{"lzh", "compress", pic, "-o", "-"}, {"lzh", "compress", "-", "-o", "-"}, pic, ""},
        {{"lzh", "decompress", In("logo.lzs"), "-o", "-"}, {"lzh", "decompress", "-", "-o", "-"},
         In("logo.lzs"), ""},
    };
    // Each case runs twice, once with the file named and once with "-" in its place. replace
    // appears twice because the ROM and the picture can each come from standard input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dash[0] + " " + c.dash[1]);
        const Result named = Run(c.named);
        const Result dash = Run(c.dash, c.input);
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(dash.status, 0) << dash.err;
        // Two empty outputs would compare equal below, so an empty one is ruled out first.
        EXPECT_FALSE(dash.out.empty());
        // info and verify name their input: "-" where the other says the path.
        std::string expected;
        // Builds the expected text from the named run by putting "-" wherever the input's path
        // occurs. If the path is /t/s.rom, "/t/s.rom: x" becomes "-: x": the first pass finds it
        // at 0 and moves on to 8, the second finds no more and copies ": x". Output without the
        // path, such as a ROM's bytes, is copied unchanged.
        for (std::size_t from = 0;;) {
            const std::size_t at = named.out.find(c.input, from);
            // With no further match the count is npos, which takes everything up to the end. A
            // path at the very end leaves `from` equal to the length, which append accepts and
            // adds nothing for.
            expected.append(named.out, from, at == std::string::npos ? std::string::npos : at - from);
            if (at == std::string::npos) break;
            expected.push_back('-');
            // Goes on after the whole path, so the same occurrence is not found again and the loop
            // ends.
            from = at + c.input.size();
        }
        EXPECT_EQ(dash.out, expected);
    }
}

// A file's bytes are not sent to a terminal unless --force asks for it.
TEST_F(CliTest, BinaryOutputIsRefusedToATerminal) {
    int master = -1, slave = -1;
    // A pseudo-terminal gives the program a standard output that really is a terminal, even where
    // the tests run without one.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    for (const std::string& args :
         {" extract " + Quote(Sample("sample.rom")) + " --index 1 -o -",
          " save-logo " + Quote(Sample("sample.rom")) + " --kind oem -o -",
          " lzh compress " + Quote(Sample("logo_640x480.bmp")) + " -o -"}) {
        // The shell ties standard output to the terminal end by its descriptor number, which the
        // child process inherits. Standard error goes to a file, so the message can be read back.
        const std::string command = Quote(QUILMARK_CLI) + args + " </dev/null >&" +
                                    std::to_string(slave) + " 2>" + Quote(In("err"));
        // system returns a wait status and not the exit code, so it is taken apart with WIFEXITED
        // and WEXITSTATUS; a shell ended by a signal does not pass as status 1.
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << args;
        // The whole of standard error is compared, so the refusal must be this one message and
        // nothing more.
        EXPECT_EQ(ReadText(In("err")),
                  "quilmark-cli: -: standard output is a terminal; nothing written (redirect it to "
                  "a file or a pipe, or --force writes it anyway)\n");
    }
    ::close(master);
    ::close(slave);
}

// --dry-run refuses what the real run would refuse, before any work.
TEST_F(CliTest, DryRunRefusesWhatTheRunWould) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // first run. It is read again at the end of the test to show that no refused run touched it.
    std::ofstream(In("exists.rom")) << "keep";
    fs::create_directories(In("locked"));
    // Read and search without write: the folder can be entered, but no file can be created in it.
    fs::permissions(In("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string out;
        std::string line;
    };
    // Three ways an output path can be wrong: the file is already there, its folder is missing, or
    // what should be its folder is a file.
    std::vector<Case> cases = {
        {In("exists.rom"), In("exists.rom") + ": file exists (use --force to replace it)"},
        {In("nowhere/x.rom"), std::string("folder '").append(In("nowhere")).append("' does not exist")},
        {In("exists.rom/x.rom"), std::string("'").append(In("exists.rom")).append("' is not a folder")},
    };
    // The superuser writes into any folder.
    if (::geteuid() != 0) cases.push_back({In("locked/x.rom"), In("locked/x.rom") + ": "});
    for (const auto& c : cases) {
        // The dry run and the real run are held to the same expectations, so a check made in only
        // one of them fails here.
        for (const bool dry : {true, false}) {
            std::vector<std::string> args = {"replace", rom, pic, "--kind", "oem", "-o", c.out};
            if (dry) args.push_back("--dry-run");
            const Result r = Run(args);
            EXPECT_EQ(r.status, 1) << c.out << (dry ? " --dry-run" : "") << "\n" << r.err;
            // A search and not an exact comparison: the case of the locked folder gives only the
            // path and a colon, and leaves the reason after them open.
            EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    // Gives back the write permission, without which entries in the folder can be neither added
    // nor removed.
    fs::permissions(In("locked"), fs::perms::owner_all);
    EXPECT_EQ(ReadText(In("exists.rom")), "keep");
}

// A mistyped option, value or command is answered with the nearest one.
TEST_F(CliTest, MistypedWordsGetTheNearest) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // The mistakes cover option names, the values of --kind, --fit and --size, and a command name.
    // The last case is a word with no near neighbour, which must get no suggestion at all.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"replace", rom, pic, "--kin", "oem", "-o", In("x.rom")},
         "quilmark-cli: unknown option '--kin' (did you mean --kind?)\n"},
        {{"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--dryrun"},
         "quilmark-cli: unknown option '--dryrun' (did you mean --dry-run?)\n"},
        {{"replace", rom, pic, "--kind", "smal", "-o", In("x.rom")},
         "quilmark-cli: --kind: takes oem, full-screen or small, not 'smal' (did you mean 'small'?)\n"},
        {{"convert", pic, "--kind", "oem", "--fit", "crap", "-o", In("x.bmp")},
         "quilmark-cli: --fit: takes letterbox, crop or stretch, not 'crap' (did you mean 'crop'?)\n"},
        {{"convert", pic, "--kind", "oem", "--as", "jpeg", "--size", "800x601", "-o", In("x.jpg")},
         "quilmark-cli: --size: takes 640x480, 800x600 or 1024x768, not '800x601' (did you mean "
         "'800x600'?)\n"},
        {{"verfy", rom}, "quilmark-cli: unknown command 'verfy' (did you mean 'verify'?)\n"},
        {{"info", rom, "--frobnicate"}, "quilmark-cli: unknown option '--frobnicate'\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        // Only the first line counts; what follows it is free to change. If there is no newline,
        // npos + 1 wraps to 0, the substring is empty and the comparison fails, as it should.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.line);
    }
    // No case left a file behind, so the command line is judged before an output is opened.
    EXPECT_TRUE(Files().empty());
}

// -q leaves standard output to the data asked for.
TEST_F(CliTest, QuietLeavesOnlyTheData) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // -q stands before the command here, which makes args[1] the command's name in the failure
    // messages.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-q", "replace", rom, pic, "--kind", "oem", "-o", In("a.rom")},
             {"-q", "replace", rom, pic, "--kind", "oem", "--dry-run"},
             {"-q", "convert", pic, "--kind", "oem", "-o", In("a.bmp")},
             {"-q", "verify", rom},
             {"-q", "lzh", "compress", pic, In("a.lzs")}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << args[1] << r.err;
        EXPECT_EQ(r.out, "") << args[1];
        // Standard error has to be empty too, so these inputs must be ones that bring no warning.
        EXPECT_EQ(r.err, "") << args[1];
    }
    // The other half of the rule: a listing that was asked for is data and is still printed under
    // -q.
    EXPECT_NE(Run({"-q", "info", rom}).out.find("Modules"), std::string::npos);
    // verify alone is silent under -q in the loop above, but with --json its record is the data.
    // rfind from position 0 tests that the output starts with the text.
    EXPECT_EQ(Run({"-q", "verify", "--json", rom}).out.rfind("{\"schema\"", 0), 0u);
}

}  // namespace
}  // namespace qmcli

namespace qmcli {
namespace {

// Works on its own copy, so the caller's bytes stay as they were. at() throws for an offset past
// the end, so a picture file that is too short fails the test and is not written out of bounds.
Bytes Patched(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Each refusal of the picture rules: the rule's own words, then the picture's facts in decimal
// and the option that helps, in one line that names the picture.
TEST_F(CliTest, RefusedPicturesSayWhyAndWhatToDo) {
    const std::string pictures = std::string(QUILMARK_TEST_DATA) + "/data/pictures/";
    const Bytes bmp4 = ReadAll(pictures + "bmp4_640x480.bmp");
    Bytes big4 = bmp4;
    // One byte over the limit of 155648, which is 152 * 1024 although the rule's words say 150K.
    // Only zero bytes are added at the end, so the headers and rows stay valid and size is the one
    // thing wrong.
    big4.resize(155649, 0);
    WriteAll(In("big4.bmp"), big4);
    // Cut inside the pixel rows. A 4-bit 640x480 BMP has 14 + 40 + 16 * 4 = 118 bytes before its
    // rows and 640 * 480 / 2 = 153600 bytes of them, which gives the end at 153718 that the
    // message names.
    WriteAll(In("cut4.bmp"), Bytes(bmp4.begin(), bmp4.begin() + 5000));
    // Byte 2 of a PCX header is its encoding, 1 for run-length; 0 makes an otherwise good file
    // claim to be unencoded.
    WriteAll(In("norle.pcx"), Patched(ReadAll(pictures + "pcx8_640x480.pcx"), 2, 0));
    const struct {
        std::string picture, kind, extra, line;
    } cases[] = {
        {pictures + "bmp4_800x480.bmp", "oem", "--keep-bmp",
         "Error: Size of the image must be 640x480 (the picture is 800x480, the full-screen logo "
         "at most 640x480; --convert makes one that fits)"},
        {pictures + "bmp4_639x80.bmp", "oem", "",
         "Error: Only bitmaps with even width supported (the picture is 639 pixels wide; "
         "--convert makes one that fits)"},
        {In("big4.bmp"), "oem", "",
         "Error. Doesn't support bmp files larger than 150K (the file has 155649 bytes, the "
         "limit is 155648; --convert makes one that fits)"},
        {In("cut4.bmp"), "oem", "",
         "Error: Not a valid bmp file (the file has 5000 bytes, its rows end at byte 153718; "
         "--convert makes one that fits)"},
        {pictures + "bmp24_100x80.bmp", "oem", "",
         "Error: Not a valid BMP file (the BMP has 24 bits per pixel; the full-screen logo takes "
         "a 4-bit or 8-bit BMP; --convert makes one that fits)"},
        {pictures + "bmp8_100x80_rle.bmp", "oem", "--yes",
         "Error: Only uncompressed bitmaps are supported (compression 1, 0 is none; --convert "
         "makes one that fits)"},
        {pictures + "jpeg_sos_first.jpg", "oem", "",
         "no JPEG frame header (the picture's size) before its image data; nothing written "
         "(--convert makes a JPEG that has one)"},
        {pictures + "pcx1_640x480.pcx", "oem", "",
         "Error: Only 256 color images are supported (the PCX has 1 bit per pixel; --convert "
         "makes one that fits)"},
        {In("norle.pcx"), "oem", "",
         "Error: Only run-length encoded PCX files are supported (the file has 12497 bytes; "
         "--convert makes one that fits)"},
        {pictures + "jpeg_640x480.jpg", "small", "",
         "Error: Not a valid bmp file (the content is JPEG; --convert takes it)"},
        {pictures + "bmp4_640x81.bmp", "small", "",
         "Error: The image wouldn't fit on the screen (the picture is 640x81, the small logo "
         "takes at most 640x80; --convert makes one that fits)"},
        {pictures + "../convert/photo_640x480.png", "oem", "",
         "Error: Only BMP, JPG and PCX image files are supported (the content is PNG; --convert "
         "takes it)"},
        {pictures + "jpeg_1024x600.jpg", "oem", "",
         "Warning: It may be generated unexpected error because the image Size not be 640x480, "
         "800x600, or 1024x768 . (the picture is 1024x600; --yes goes on; --convert --as jpeg "
         "--size makes one of these sizes)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"replace", Sample("sample.rom"), c.picture, "--kind",
                                         c.kind, "-o", In("out.rom")};
        // An empty `extra` is left out, since passing it on would give the program an empty
        // argument.
        if (!c.extra.empty()) args.push_back(c.extra);
        const Result r = Run(args);
        // The last case is worded as a warning, yet it ends with 1 like the errors because --yes
        // is not given.
        EXPECT_EQ(r.status, 1) << c.picture;
        // The whole first line is compared, from the program's name to the closing bracket, so a
        // change to any wording has to be made in this table as well.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  "quilmark-cli: " + c.picture + ": " + c.line + "\n");
    }
    // One check after the loop is enough: the cases share this output name, and nothing in between
    // removes the file.
    EXPECT_FALSE(fs::exists(In("out.rom")));

    // A 256-colour BMP of noise, 1600x1200: it does not compress and cannot fit. The sizes in
    // decimal follow the hexadecimal of the rule's words.
    const std::uint32_t w = 1600, h = 1200, offset = 14 + 40 + 1024, pixels = w * h;
    // 1078 bytes of headers and palette and 1920000 of pixels, well over the 1048576 bytes of the
    // whole sample ROM. A width of 1600 is a multiple of 4, so the rows need no padding and the
    // size is exact.
    Bytes noise(offset + pixels, 0);
    noise[0] = 'B';
    noise[1] = 'M';
    // Stores the value low byte first, as BMP headers have it, whatever the machine's own order:
    // 1600, which is 640 in hexadecimal, becomes 40 06 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) noise[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(2, offset + pixels);
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // The planes and the bits per pixel are 16-bit fields; their high bytes are already zero from
    // the fill.
    noise[26] = 1;
    noise[28] = 8;
    std::uint32_t seed = 1;
    // Starts at 54, just behind the headers, so the palette is noise too. The generator has a
    // fixed seed and unsigned arithmetic that wraps, so each run makes the same file.
    for (std::size_t i = 54; i < noise.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of such a generator repeat after short cycles
        // and would compress. The first seed becomes 1103527590, which gives the byte 131.
        noise[i] = static_cast<std::uint8_t>(seed >> 23);
    }
    WriteAll(In("noise.bmp"), noise);
    // --yes keeps a warning about the picture's size from ending the run before the space is
    // checked.
    const Result r = Run({"replace", Sample("sample.rom"), In("noise.bmp"), "--kind", "oem", "-o",
                          In("out.rom"), "--yes"});
    EXPECT_EQ(r.status, 1);
    // Searched for anywhere in standard error, since a warning may come before it.
    const std::size_t at = r.err.find(In("noise.bmp") + ": Error !! ROM space isn't enough .It exceeded ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    // The hexadecimal number ends right before this text, so its end is known and its start is
    // found by walking back over hex digits.
    const std::size_t hexEnd = line.find("h Bytes.");
    std::size_t hexStart = hexEnd;
    while (hexStart > 0 && std::isxdigit(static_cast<unsigned char>(line[hexStart - 1]))) --hexStart;
    // Read in base 16 so that it can be compared with the decimal figure in the same line: 1F40h
    // has to be followed by 8000 bytes. The amount itself is not fixed here, so a better or worse
    // compressor does not break the test.
    const unsigned long over = std::stoul(line.substr(hexStart, hexEnd - hexStart), nullptr, 16);
    EXPECT_NE(line.find("h Bytes. (the stored logo needs " + std::to_string(over) +
                        " bytes more than the ROM has free; 'quilmark-cli info' shows the free "
                        "space; --convert makes a smaller picture)"),
              std::string::npos)
        << line;
    EXPECT_FALSE(fs::exists(In("out.rom")));
}

}  // namespace
}  // namespace qmcli
