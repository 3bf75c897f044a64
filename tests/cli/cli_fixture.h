// The fixture of the quilmark-cli tests: runs the built program as a user would, in a fresh
// folder per test, with the sample ROM and pictures made once. Standard input is never a
// terminal here, so a size warning without --yes is answered Cancel.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/layout_checker.h"

namespace qmcli {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

inline Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const fs::path& path) {
    const Bytes b = ReadAll(path);
    return std::string(b.begin(), b.end());
}

inline std::string Quote(const std::string& word) {
    std::string q = "'";
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The sample ROM and pictures, made once for the whole program.
class CliTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        sampleDir_ = fs::temp_directory_path() / ("qm_cli_sample_" + std::to_string(::getpid()));
        const std::string make = Quote(QUILMARK_SAMPLE) + " " + Quote(sampleDir_.string()) + " >/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(sampleDir_, ec);
    }
    void SetUp() override {
        // A parameterised test's name holds a '/': flattened, so the whole folder is removed after.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("qm_cli_" + std::to_string(::getpid()) + "_" + name);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the program with `args`; standard input comes from `input` (a file), /dev/null when
    // empty.
    Result Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::string command = commandPrefix_ + Quote(QUILMARK_CLI);
        for (const std::string& a : args) command.append(" ").append(Quote(a));
        const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
        command += " <" + Quote(input.empty() ? std::string("/dev/null") : input) + " >" +
                   Quote(out.string()) + " 2>" + Quote(err.string());
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        // A sanitizer report may end the program with an ordinary failure status.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        return r;
    }

    // A written ROM passes the independent checker: every sum, the slot's place and its range.
    static void ExpectLayoutHolds(const std::string& path) {
        const qmtest::LayoutReport report = qmtest::CheckLayout(ReadAll(path));
        for (const std::string& line : report.failures) ADD_FAILURE() << path << ": " << line;
    }

    static std::string Sample(const std::string& name) { return (sampleDir_ / name).string(); }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    // Everything in the test's folder, so a stray temporary file shows.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline fs::path sampleDir_;
    fs::path dir_;
    // Shell words put in front of the program (a memory limit, say).
    std::string commandPrefix_;
};

}  // namespace qmcli
