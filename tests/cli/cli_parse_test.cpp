// quilmark-cli's command line read as getopt users expect: options anywhere, -oFILE,
// --opt=value, "--", help for each command, --version, and a suggestion for a mistyped command.
#include "tests/cli/cli_fixture.h"

namespace {

using namespace qmcli;

// Between them the forms put an option before the command, attach a value to -o, join values with
// =, end the options with -- and name the same logo kind as oem or full-screen.
TEST_F(CliTest, OptionsAreReadTheGetoptWay) {
    const std::string rom = Sample("sample.rom"), pic = Sample("logo_640x480.bmp");
    // A fixed stamp keeps the time of each run out of the ROM, which would otherwise make the
    // bytes differ. The value holds a space, and Run() quotes each argument, so it stays one word.
    const std::string stamp = "--stamp-time=2026-03-04 05:06:07";
    // The same replace written in the forms the parser takes; each gives the same bytes.
    const std::vector<std::vector<std::string>> forms = {
        {"replace", rom, "--kind", "oem", pic, "-o", In("b.rom"), stamp},
        {"-q", "replace", "-o" + In("b.rom"), "--kind=full-screen", stamp, rom, pic},
        {"replace", "--output=" + In("b.rom"), "--kind", "oem", stamp, "-v", "--", rom, pic},
    };
    Bytes expected;
    for (const auto& args : forms) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << args[1] << "\n" << r.err;
        if (expected.empty()) expected = ReadAll(In("b.rom"));
        EXPECT_EQ(ReadAll(In("b.rom")), expected) << args[1];
        // Without this, a form that wrote nothing would be compared with the file of the form
        // before it.
        fs::remove(In("b.rom"));
    }
    // ReadAll gives an empty vector for a missing file, so the comparisons above would also agree
    // if no form wrote anything.
    EXPECT_FALSE(expected.empty());
}

TEST_F(CliTest, HelpCommandEqualsCommandHelp) {
    for (const char* command : {"info", "extract", "save-logo", "replace", "verify", "lzh"}) {
        const Result viaHelp = Run({"help", command});
        const Result viaOption = Run({command, "--help"});
        EXPECT_EQ(viaHelp.status, 0) << command;
        EXPECT_EQ(viaHelp.out, viaOption.out) << command;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(viaHelp.out.rfind(std::string("Usage: quilmark-cli ") + command + " ", 0), 0u)
            << viaHelp.out;
    }
    EXPECT_EQ(Run({"help"}).out, Run({"--help"}).out);
    EXPECT_EQ(Run({"help", "nosuch"}).status, 2);
}

TEST_F(CliTest, VersionComesFromTheBuild) {
    const Result r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("quilmark-cli ") + QUILMARK_VERSION + "\n");
}

// Near misses such as a dropped letter (verfy) or two swapped ones (extarct) get a suggestion.
// replace-logo gets none, although it begins with a real command.
TEST_F(CliTest, UnknownCommandSuggestsTheNearestOne) {
    const struct {
        const char* word;
        const char* suggestion;  // empty: no suggestion
    } cases[] = {
        {"inf", "info"},           {"verfy", "verify"},     {"replace-logo", ""},
        {"savelogo", "save-logo"}, {"extarct", "extract"},  {"frobnicate", ""},
    };
    for (const auto& c : cases) {
        const Result r = Run({c.word, Sample("sample.rom")});
        EXPECT_EQ(r.status, 2) << c.word;
        EXPECT_EQ(r.err.rfind(std::string("quilmark-cli: unknown command '") + c.word + "'", 0),
                  0u)
            << r.err;
        const bool suggested = r.err.find("did you mean") != std::string::npos;
        // Checked in both directions: a suggestion for a word that should have none fails as well.
        EXPECT_EQ(suggested, *c.suggestion != '\0') << r.err;
        if (*c.suggestion != '\0') {
            EXPECT_NE(r.err.find(std::string("did you mean '") + c.suggestion + "'?"),
                      std::string::npos)
                << r.err;
        }
    }
}

}  // namespace
