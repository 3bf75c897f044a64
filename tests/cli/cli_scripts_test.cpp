// quilmark-cli as scripts use it: one JSON record per input, the digest of a written ROM, one
// picture into several ROMs, and the options that go together or not.
#include <nlohmann/json.hpp>

#include "picture/decode.h"
#include "tests/cli/cli_fixture.h"

namespace qmcli {
namespace {

// sha256sum's digest of `path`: the written ROM judged by a tool that shares no code with ours.
std::string Sha256sum(const std::string& path) {
    const std::string command = "sha256sum " + Quote(path);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char digest[65] = {};
    const std::size_t n = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, n);
}

// Three inputs, the middle one unreadable: three records in input order, each with "file", the
// middle one with "error" and nothing else of a listing; the exit status says one failed.
TEST_F(CliTest, JsonHasOneRecordPerInputInOrder) {
    const Bytes rom = ReadAll(Sample("sample.rom"));
    WriteAll(In("cut.rom"), Bytes(rom.begin(), rom.begin() + 1000));
    for (const char* command : {"info", "verify"}) {
        SCOPED_TRACE(command);
        Result r = Run({command, "--json", Sample("sample.rom"), In("cut.rom"), Sample("sample.rom")});
        EXPECT_EQ(r.status, 1);
        const nlohmann::json all = nlohmann::json::parse(r.out);
        ASSERT_TRUE(all.is_array());
        ASSERT_EQ(all.size(), 3u);
        for (std::size_t i : {0u, 2u}) {
            EXPECT_EQ(all[i]["file"], Sample("sample.rom"));
            EXPECT_FALSE(all[i].contains("error"));
            EXPECT_TRUE(all[i].contains("checksums") || all[i].contains("ok"));
        }
        EXPECT_EQ(all[1]["file"], In("cut.rom"));
        EXPECT_EQ(all[1]["error"],
                  "Error opening ROM file (size is not a multiple of 32 KiB; the file has 1000 bytes)");
        EXPECT_EQ(all[1].size(), 3u) << all[1];  // schema, file, error
        EXPECT_EQ(all[1]["schema"], all[0]["schema"]);

        // One input: the record alone, as an object, failure or not.
        r = Run({command, "--json", In("cut.rom")});
        EXPECT_EQ(r.status, 1);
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
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_NE(r.out.find("; sha256 " + digest + "\n"), std::string::npos) << r.out;

    r = Run({"replace", Sample("sample.rom"), Sample("logo_640x480.bmp"), "--kind", "oem", "-o",
             In("b.rom"), "--json", "--stamp-time", "2026-05-06 07:08:09"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], Sample("sample.rom"));
    EXPECT_EQ(j["output"], In("b.rom"));
    EXPECT_EQ(j["sha256"], Sha256sum(In("b.rom")));
    EXPECT_EQ(j["size"], fs::file_size(In("b.rom")));
    EXPECT_EQ(j["format"], "GRFX");
    EXPECT_EQ(j["stamp"], "2026-05-06 07:08:09");
    EXPECT_EQ(j["dry_run"], false);
}

// One picture into a board family: each ROM written into the folder under its own name; one that
// fails is reported and the others are still written.
TEST_F(CliTest, OnePictureIntoSeveralRoms) {
    fs::create_directories(In("a"));
    fs::create_directories(In("out"));
    fs::copy_file(Sample("sample.rom"), In("a/board1.rom"));
    fs::copy_file(Sample("sample.rom"), In("board2.rom"));
    const Bytes rom = ReadAll(Sample("sample.rom"));
    WriteAll(In("cut.rom"), Bytes(rom.begin(), rom.begin() + 4096));
    const Result r = Run({"replace", In("a/board1.rom"), In("cut.rom"), In("board2.rom"),
                          Sample("logo_640x480.bmp"), "--kind", "oem", "--output-dir", In("out"),
                          "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    const nlohmann::json all = nlohmann::json::parse(r.out);
    ASSERT_EQ(all.size(), 3u) << r.out;
    EXPECT_EQ(all[0]["output"], In("out/board1.rom"));
    EXPECT_TRUE(all[1].contains("error"));
    EXPECT_EQ(all[2]["output"], In("out/board2.rom"));
    EXPECT_NE(r.err.find(In("cut.rom") + ": Error opening ROM file"), std::string::npos) << r.err;
    for (const char* name : {"out/board1.rom", "out/board2.rom"}) ExpectLayoutHolds(In(name));
    EXPECT_FALSE(fs::exists(In("out/cut.rom")));
}

// Options that do not go together, and the values --size takes.
TEST_F(CliTest, OptionsThatGoTogether) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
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
        EXPECT_EQ(r.status, 2) << args.back() << "\n" << r.err;
    }
    // --no-convert is the old name of --keep-bmp, still taken but no longer shown.
    Result r = Run({"replace", rom, pic, "--kind", "oem", "-o", In("x.rom"), "--no-convert"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("full-screen logo BMP"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"help", "replace"}).out.find("--no-convert"), std::string::npos);

    for (const char* size : {"640x480", "800x600", "1024x768"}) {
        const std::string out = In(std::string(size) + ".jpg");
        r = Run({"convert", pic, "--kind", "oem", "--as", "jpeg", "--size", size, "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        picture::RgbaImage image;
        std::string error;
        ASSERT_TRUE(picture::DecodePicture(ReadAll(out), image, error)) << error;
        EXPECT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height), size);
    }
}

}  // namespace
}  // namespace qmcli
