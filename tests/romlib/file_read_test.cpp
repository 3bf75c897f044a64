/*
 * Checks that reading a whole file tells a failed open, an empty file and one over the size limit
 * apart, into a byte vector and into a page block. One destination object is reused across the
 * calls of each test, so a success must also work after failures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "romlib/romlib.h"

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("qm_file_read_" + name);
    // The unnamed stream is destroyed when this statement ends, which flushes and closes the file
    // before a test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(RomReadWholeFile, TellsEachFailureApart) {
    // Starts non-empty, so the emptiness check below shows that a failed open clears old contents.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_EQ(RomReadWholeFile("/nonexistent/qm/file", out), RomFileRead::kOpenFailed);
    EXPECT_TRUE(out.empty());
    // A directory exists, yet must be reported like a missing file.
    EXPECT_EQ(RomReadWholeFile(std::filesystem::temp_directory_path().c_str(), out),
              RomFileRead::kOpenFailed);
    EXPECT_EQ(RomReadWholeFile("", out), RomFileRead::kOpenFailed);

    const std::string empty = WriteTemp("empty", "");
    EXPECT_EQ(RomReadWholeFile(empty.c_str(), out), RomFileRead::kEmpty);

    const std::string five = WriteTemp("five", "abcde");
    // The limit is inclusive: five bytes fail against 4 and pass against 5.
    EXPECT_EQ(RomReadWholeFile(five.c_str(), out, 4), RomFileRead::kTooLarge);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(RomReadWholeFile(five.c_str(), out, 5), RomFileRead::kOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcde");
    std::filesystem::remove(empty);
    std::filesystem::remove(five);
}

TEST(RomReadWholeFile, IntoAPageBlockTheSameWay) {
    RomPageBlock out;
    ASSERT_TRUE(out.Allocate(3, false));
    EXPECT_EQ(RomReadWholeFile("/nonexistent/qm/file", out), RomFileRead::kOpenFailed);
    EXPECT_TRUE(out.Bytes().empty());
    const std::string empty = WriteTemp("block_empty", "");
    EXPECT_EQ(RomReadWholeFile(empty.c_str(), out), RomFileRead::kEmpty);
    // Several pages and a part of one.
    std::string text(3 * 4096 + 17, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31 + 7);
    const std::string big = WriteTemp("block_big", text);
    // The text is 3 * 4096 + 17 = 12305 bytes, so this limit is 12304.
    EXPECT_EQ(RomReadWholeFile(big.c_str(), out, text.size() - 1), RomFileRead::kTooLarge);
    EXPECT_TRUE(out.Bytes().empty());
    ASSERT_EQ(RomReadWholeFile(big.c_str(), out, text.size()), RomFileRead::kOk);
    EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), text);
    // A moved block keeps the bytes; the one moved from is empty.
    RomPageBlock moved = std::move(out);
    EXPECT_EQ(moved.Bytes().size(), text.size());
    EXPECT_TRUE(out.Bytes().empty());  // NOLINT(bugprone-use-after-move)
    std::filesystem::remove(empty);
    std::filesystem::remove(big);
}

}  // namespace
