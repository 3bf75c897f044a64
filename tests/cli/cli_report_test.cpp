// What info and verify report: several ROMs in one run, verify -v and --json with the module
// numbers info uses, and -q.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace qmcli;

// One bad ROM must not hide the others: each file gets its own report, and the exit status is 1 if
// one of them fails.
TEST_F(CliTest, InfoAndVerifyTakeSeveralRoms) {
    const std::string good = Sample("sample.rom");
    Bytes bad = ReadAll(good);
    bad[bad.size() - 0x100] ^= 1;  // the boot block's sum fails
    WriteAll(In("bad.rom"), bad);

    Result r = Run({"verify", good, In("bad.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("verify: " + good + ": all 12 checksums hold\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("verify: " + In("bad.rom") + ": 1 of 12 checksums fail\n"), std::string::npos)
        << r.out;
    // The same file named twice is not an error, so the status is that of a good ROM.
    EXPECT_EQ(Run({"verify", good, good}).status, 0);

    // The missing file stands in the middle, so the heading for bad.rom shows that info went on
    // after the error.
    r = Run({"info", good, In("missing.rom"), In("bad.rom")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("==> " + good + " <==\n"), std::string::npos);
    EXPECT_NE(r.out.find("==> " + In("bad.rom") + " <==\n"), std::string::npos);
    EXPECT_NE(r.out.find("checksums         1 of 12 fail"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(In("missing.rom")), std::string::npos);
    r = Run({"info", "--json", good, In("bad.rom")});
    const nlohmann::json both = nlohmann::json::parse(r.out);
    // Several ROMs give an array in command-line order. A single ROM gives a plain object, which
    // the next test indexes directly. The asserts stop the test before both[1] is read from
    // something else.
    ASSERT_TRUE(both.is_array());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["checksums"]["ok"], true);
    EXPECT_EQ(both[1]["checksums"]["failed"], 1);
}

TEST_F(CliTest, VerifyListsEveryChecksumWithTheModuleNumbersOfInfo) {
    const std::string rom = Sample("sample.rom");
    const nlohmann::json info = nlohmann::json::parse(Run({"info", rom, "--json"}).out);
    Result r = Run({"verify", rom, "--json"});
    // An assert, because parse throws on the empty output of a failed run.
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["checked"], info["checksums"]["checked"]);
    ASSERT_EQ(report["items"].size(), report["checked"].get<std::size_t>());
    std::size_t modules = 0;
    for (const auto& item : report["items"]) {
        EXPECT_EQ(item["held"], true);
        // A sum that belongs to no module, such as that of the boot block, has a null module and
        // no entry in info to compare with.
        if (item["module"].is_null()) continue;
        ++modules;
        // The module's header lies 8 bytes below the link field info gives as rom_offset.
        const auto& m = info["modules"][item["module"].get<std::size_t>()];
        EXPECT_EQ(m["rom_offset"].get<std::uint32_t>(), item["header_offset"].get<std::uint32_t>() + 8);
    }
    // With the skipped items left out, there is one checksum item for each module that info lists.
    EXPECT_EQ(modules, info["modules"].size());

    r = Run({"verify", rom, "-v"});
    ASSERT_EQ(r.status, 0);
    std::size_t listed = 0;
    // The assignment in the condition moves at to the next hit, and ++at then steps past its first
    // character; without that step the loop would find the same hit for ever.
    for (std::size_t at = 0; (at = r.out.find("ok   ", at)) != std::string::npos; ++at) ++listed;
    EXPECT_EQ(listed, report["checked"].get<std::size_t>()) << r.out;
    EXPECT_NE(r.out.find("ok   module 1, main chain entry 0 (type 0Eh, header at "), std::string::npos)
        << r.out;
    // With a single ROM the line leaves out the path, which the lines for several ROMs carry.
    EXPECT_EQ(Run({"verify", rom}).out, "verify: all 12 checksums hold\n");
    EXPECT_EQ(Run({"verify", rom, "-q"}).out, "");
}

// Under -q a successful replace is silent on both streams. Under -v the checksum result goes to
// standard error.
TEST_F(CliTest, QuietSaysOnlyErrors) {
    const Result r = Run({"-q", "replace", Sample("sample.rom"), Sample("logo_640x480.bmp"),
                          "--kind", "oem", "-o", In("out.rom")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const Result loud = Run({"replace", Sample("sample.rom"), Sample("logo_640x480.bmp"), "--kind",
                             "oem", "-o", In("out2.rom"), "-v"});
    EXPECT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.err.find("checksums hold"), std::string::npos) << loud.err;
    // The two options contradict each other, which is a usage error with status 2, not the 1 of a
    // failed check.
    EXPECT_EQ(Run({"-q", "-v", "verify", Sample("sample.rom")}).status, 2);
}

}  // namespace
