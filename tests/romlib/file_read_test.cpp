#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "romlib/romlib.h"

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("qm_file_read_" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(RomReadWholeFile, TellsEachFailureApart) {
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(RomReadWholeFile("/nonexistent/qm/file", out), RomFileRead::kOpenFailed);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(RomReadWholeFile(std::filesystem::temp_directory_path().c_str(), out),
              RomFileRead::kOpenFailed);
    EXPECT_EQ(RomReadWholeFile("", out), RomFileRead::kOpenFailed);

    const std::string empty = WriteTemp("empty", "");
    EXPECT_EQ(RomReadWholeFile(empty.c_str(), out), RomFileRead::kEmpty);

    const std::string five = WriteTemp("five", "abcde");
    EXPECT_EQ(RomReadWholeFile(five.c_str(), out, 4), RomFileRead::kTooLarge);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(RomReadWholeFile(five.c_str(), out, 5), RomFileRead::kOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcde");
    std::filesystem::remove(empty);
    std::filesystem::remove(five);
}

}  // namespace
