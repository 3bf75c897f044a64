// The browser page, driven in headless Chromium by page_test.mjs (see there for what it checks),
// run here so that CTest runs it and a missing peer fails under CI.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/peer.h"

namespace fs = std::filesystem;

namespace {

// Runs `command` through the shell; its exit status, with what it printed in *output.
int Shell(const std::string& command, std::string* output) {
    output->clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& program) {
    std::string ignored;
    return Shell("command -v " + program, &ignored) == 0;
}

// `path` in single quotes for the shell (the test's own paths hold none).
std::string Quoted(const fs::path& path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

}  // namespace

TEST(WebPage, MakesTheRomsTheCommandLineMakes) {
    const fs::path web = QUILMARK_WEB_DIR;
    const char* chromium = std::getenv("QM_CHROMIUM");
    QM_REQUIRE_PEER(OnPath("node"), "Node.js (node)");
    QM_REQUIRE_PEER((chromium != nullptr && fs::exists(chromium)) || OnPath("chromium"),
                    "Chromium (chromium, or QM_CHROMIUM)");
    QM_REQUIRE_PEER(fs::exists(web / "quilmark.html"),
                    "the page (" + (web / "quilmark.html").string() + "; scripts/build-web.sh builds it)");
    QM_REQUIRE_PEER(fs::exists(web / "npm/node_modules/playwright-core/package.json"),
                    "playwright-core (scripts/build-web.sh installs it into " + (web / "npm").string() + ")");

    const fs::path work = fs::path(QUILMARK_BINARY_DIR) / "web-test";
    const fs::path shots = fs::path(QUILMARK_BINARY_DIR) / "web-screenshots";
    fs::remove_all(work);
    fs::create_directories(work / "sample");
    fs::create_directories(shots);
    std::string output;
    ASSERT_EQ(Shell(Quoted(QUILMARK_SAMPLE) + " " + Quoted(work / "sample"), &output), 0) << output;

    const std::string command =
        "QM_NODE_PACKAGES=" + Quoted(web / "npm") + " node " +
        Quoted(fs::path(QUILMARK_WEB_TESTS) / "page_test.mjs") + " " + Quoted(web / "quilmark.html") +
        " " + Quoted(QUILMARK_CLI) + " " + Quoted(work / "sample") + " " +
        Quoted(fs::path(QUILMARK_TEST_DATA) / "data/convert/photo_640x480.png") + " " +
        Quoted(fs::path(QUILMARK_TEST_DATA) / "data/pictures/bmp8_100x80.bmp") + " " +
        Quoted(fs::path(QUILMARK_TEST_DATA) / "data/formats") + " " +
        Quoted(work) + " " + Quoted(shots);
    const int status = Shell(command, &output);
    EXPECT_EQ(status, 0) << output;
    if (status == 0) std::printf("%s", output.c_str());
}
