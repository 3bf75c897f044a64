/*
 * Checks how reading a whole file reports failure, by passing one output vector through unopenable
 * paths, an empty file and a file measured against a byte limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_read.h"

namespace platform {
namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("qm_file_read_" + name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before any test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(ReadWholeFile, TellsEachFailureApart) {
    // Starts non-empty, so the check after the failed open proves the vector was cleared.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(ReadWholeFile("/nonexistent/qm/file", out), FileReadStatus::kOpenFailed);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ReadWholeFile(std::filesystem::temp_directory_path().c_str(), out),
              FileReadStatus::kOpenFailed);
    EXPECT_EQ(ReadWholeFile("", out), FileReadStatus::kOpenFailed);

    const std::string empty = WriteTemp("empty", "");
    EXPECT_EQ(ReadWholeFile(empty.c_str(), out), FileReadStatus::kEmpty);

    const std::string five = WriteTemp("five", "abcde");
    // The limit is inclusive: five bytes fail against 4 and pass against 5.
    EXPECT_EQ(ReadWholeFile(five.c_str(), out, 4), FileReadStatus::kTooLarge);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(ReadWholeFile(five.c_str(), out, 5), FileReadStatus::kOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcde");
    std::filesystem::remove(empty);
    std::filesystem::remove(five);
}

}  // namespace
}  // namespace platform
