// Memory and file helpers, the image life cycle and the registry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "romlib/romlib.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temp folder, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the folders of different tests apart.
        dir_ = fs::temp_directory_path() /
               ("quilmark-memory-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown may have left the folder behind with files in it.
        // remove_all takes a missing path as success, so this is also right on a first run, and
        // tests that list the folder start from none.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Creates or truncates the named file and returns its full path. The stream is a temporary
    // that dies at the end of its statement, so the bytes are flushed and the file closed before a
    // test hands the path on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Reads the file without newline translation. A file that cannot be opened gives an empty
    // string, so a comparison with expected bytes fails instead of throwing.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists bare names of the top level only. A symbolic link appears under its own name and a
    // file in a subfolder does not appear, while a forgotten temporary file shows up as an extra
    // name.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        return names;
    }

    fs::path dir_;
};

using FileHelpers = TempDir;

TEST_F(FileHelpers, WriteFileReplacesWholeAndLeavesNoTemporary) {
    // The old file is much longer than the new data: overwriting its first three bytes in place
    // would leave 997 old ones, which the comparison below would show.
    const std::string path = Write("rom.bin", std::string(1000, 'x'));
    const std::string data = "new";
    EXPECT_EQ(RomWriteFile(path.c_str(), reinterpret_cast<const std::uint8_t*>(data.data()), 3),
              rom_status::kOk);
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"rom.bin"});
}

TEST_F(FileHelpers, WriteFileFailureKeepsTargetAndLeavesNoTemporary) {
    const std::uint8_t data[4] = {1, 2, 3, 4};
    const std::string missingFolder = (dir_ / "no-such-folder" / "rom.bin").string();
    EXPECT_EQ(RomWriteFile(missingFolder.c_str(), data, 4), rom_status::kFileOpen);
    // The empty listing shows that the missing folder was not created on the way either.
    EXPECT_TRUE(Entries().empty());

    // A folder cannot be replaced by a file; the folder stays as it was.
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(RomWriteFile((dir_ / "folder").c_str(), data, 4), rom_status::kFileOpen);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});

    // A write that cannot complete leaves the existing file untouched.
    const std::string path = Write("rom.bin", "old contents");
    // A null source with a size of 4 forces the write to fail after the target is known to be a
    // regular file. The status differs from the open failures above, and the old contents must
    // survive.
    EXPECT_EQ(RomWriteFile(path.c_str(), nullptr, 4), rom_status::kFileShortWrite);
    EXPECT_EQ(Slurp(path), "old contents");
}

TEST_F(FileHelpers, WriteFileReplacesOnlyARegularFileAndWritesThroughALink) {
    const std::uint8_t data[4] = {'n', 'e', 'w', '!'};
    // A pipe or device is not renamed over (for /dev/null as root that put a plain file in its
    // place).
    const fs::path pipe = dir_ / "pipe";
    // Nothing has the pipe open for reading, so an ordinary blocking open for writing would hang
    // the test here instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(RomWriteFile(pipe.c_str(), data, 4), rom_status::kFileOpen);
    EXPECT_TRUE(fs::is_fifo(pipe));
    // Removed so that the last listing of this test holds only the link and its file.
    fs::remove(pipe);

    // A link keeps being a link; the file it names gets the bytes.
    const std::string file = Write("real.rom", "old");
    // The link text is relative, so it is resolved against the folder of the link and not against
    // the working directory of the process.
    fs::create_symlink("real.rom", dir_ / "link.rom");
    EXPECT_EQ(RomWriteFile((dir_ / "link.rom").c_str(), data, 4), rom_status::kOk);
    // is_symlink looks at the link itself, so this fails if a plain file was renamed over it.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.rom"));
    EXPECT_EQ(Slurp(file), "new!");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.rom", "real.rom"}));
}

TEST_F(FileHelpers, WriteFileWritesThroughADanglingLinkAndRefusesALoop) {
    const std::uint8_t data[4] = {'n', 'e', 'w', '!'};
    // A chain of two links, the last naming a file not yet there in another folder.
    fs::create_directories(dir_ / "sub");
    // Each link is relative to its own folder: outer.rom leads to sub/inner.rom, and target.rom is
    // then looked up in sub. Resolving the second step against the first folder would create the
    // file one level too high.
    fs::create_symlink("sub/inner.rom", dir_ / "outer.rom");
    fs::create_symlink("target.rom", dir_ / "sub" / "inner.rom");
    EXPECT_EQ(RomWriteFile((dir_ / "outer.rom").c_str(), data, 4), rom_status::kOk);
    EXPECT_TRUE(fs::is_symlink(dir_ / "outer.rom"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "inner.rom"));
    EXPECT_EQ(Slurp((dir_ / "sub" / "target.rom").string()), "new!");

    // Neither link ever reaches a file, so following them needs a bound. The refusal must leave
    // the links in place.
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    EXPECT_EQ(RomWriteFile((dir_ / "loop1").c_str(), data, 4), rom_status::kFileOpen);
    EXPECT_TRUE(fs::is_symlink(dir_ / "loop1"));
}

TEST_F(FileHelpers, WriteFileInPiecesJoinsThePiecesAndKeepsPermissions) {
    // Sizes of none, less than a page and several pages, in pieces of every kind (empty, one
    // byte, uneven, larger than a page), over an existing file of other bytes whose
    // permissions stay.
    const std::string path = Write("out.bin", std::string(5000, 'x'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Since 7 is odd, the pattern goes through all 256 byte values before it repeats, so a piece
    // written one byte off shows at once.
    const auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 1); };
    // The same file is rewritten in each round, so the sizes also cover shrinking from 5000 bytes
    // to none and growing again.
    for (const std::uint32_t size : {0u, 3u, 70000u}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = byteAt(i);
        const RomStatus status = RomWriteFileInPieces(path.c_str(), size, [&](const RomPieceWriter& write) {
            std::size_t at = 0;
            // Piece sizes go 0, 1, 4, 13, 40 and so on, each cut to what is left. For 3 bytes the
            // pieces are 0, 1 and 2; for 70000 the last one is cut from 88573 to 25719.
            for (std::size_t piece = 0; at < size; piece = piece * 3 + 1) {
                const std::size_t n = std::min<std::size_t>(piece, size - at);
                if (!write(std::span(bytes).subspan(at, n))) return false;
                at += n;
            }
            // An empty piece after the last byte must still be accepted. For size 0 it is the only
            // call made.
            return write({});
        });
        ASSERT_EQ(status, rom_status::kOk) << size;
        const std::string got = Slurp(path);
        ASSERT_EQ(got.size(), size);
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(static_cast<std::uint8_t>(got[i]), byteAt(i)) << i;
        EXPECT_EQ(fs::status(path).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
    }
    // A producer that gives up, one that gives fewer bytes than the size and one that gives
    // more (refused by the writer) leave the file as it was; a folder is not replaced; nothing
    // is left behind.
    const std::string before = Slurp(path);
    const std::uint8_t ten[10] = {};
    // The second producer gives 9 of 10 bytes and reports success, so the shortfall has to be
    // found by counting.
    const std::function<bool(const RomPieceWriter&)> wrong[] = {
        [](const RomPieceWriter&) { return false; },
        [&](const RomPieceWriter& write) { return write(std::span(ten).first(9)); },
        [&](const RomPieceWriter& write) {
            EXPECT_TRUE(write(std::span(ten).first(6)));
            // 6 + 5 would be 11 bytes, one above the announced 10. The producer still returns
            // true, so the failure has to come from the function that called it.
            EXPECT_FALSE(write(std::span(ten).first(5)));
            return true;
        },
    };
    for (const auto& produce : wrong) {
        EXPECT_NE(RomWriteFileInPieces(path.c_str(), 10, produce), rom_status::kOk);
        EXPECT_EQ(Slurp(path), before);
    }
    fs::create_directory(dir_ / "folder");
    // The producer reports success without writing its 4 bytes, yet the status is that of the
    // target and not of a short write.
    EXPECT_EQ(RomWriteFileInPieces((dir_ / "folder").c_str(), 4,
                                   [](const RomPieceWriter&) { return true; }),
              rom_status::kFileOpen);
    // Just out.bin and the folder: none of the four failed calls left a temporary file.
    EXPECT_EQ(Entries().size(), 2u);
}

struct BcdCase {
    const char* text;
    std::vector<std::uint8_t> bytes;
};

// The first digit of a pair goes into the high half of the byte. With an odd count the last low
// half is 0, as in "123", which gives 0x12 0x30.
TEST(RomPackBcd, PacksTwoDigitsPerByte) {
    const BcdCase cases[] = {
        {"20240131", {0x20, 0x24, 0x01, 0x31}},
        {"123", {0x12, 0x30}},
        {"235959", {0x23, 0x59, 0x59}},
    };
    for (const auto& c : cases) {
        // The guard lies just past the span handed over, so a write of one byte too many changes
        // 0xAA.
        std::vector<std::uint8_t> out(c.bytes.size() + 1, 0xAA);  // one guard byte
        RomPackBcd(c.text, std::span(out).first(c.bytes.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.bytes) << c.text;
        EXPECT_EQ(out.back(), 0xAA) << c.text;
    }
    // An out buffer shorter than the text gets only what fits.
    std::uint8_t small[2] = {0, 0xAA};
    RomPackBcd("20240131", std::span(small, 1));
    EXPECT_EQ(small[0], 0x20);
    EXPECT_EQ(small[1], 0xAA);
}

// ---- Life cycle -------------------------------------------------------------------------------

TEST(ImageLifeCycle, CreateSetsDefaults) {
    const RomImageHandle image = RomCreate();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->versionText, 4), "1.01");
    EXPECT_EQ(image->options & 1u, 1u);
    EXPECT_EQ(image->fillByte, 0xFF);
    EXPECT_EQ(image->moduleCount, 0);
    EXPECT_EQ(image->parsed, 0);
    EXPECT_EQ(image->romData.data(), nullptr);
}

TEST(ImageLifeCycle, EachCreateIsAnImageOfItsOwn) {
    const RomImageHandle first = RomCreate();
    const RomImageHandle second = RomCreate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    first->romSize = 0x40000;
    EXPECT_EQ(second->romSize, 0u);
    RomRelease(nullptr);  // nothing to release
}

// A moved image keeps its bytes, its bodies and a signature that points into its own bytes.
TEST(ImageLifeCycle, MovedImageKeepsItsBytes) {
    RomImageHandle image = RomCreate();
    ASSERT_NE(image, nullptr);
    image->romData.assign(0x8000, 0xFF);
    image->romSize = 0x8000;
    image->signature = image->romData.data() + 0x1000;
    image->moduleCount = 2;
    image->modules.resize(2);
    image->modules[0].data.assign(10, 0x5A);
    const std::uint8_t* const body = image->modules[0].data.data();
    RomImageHandle moved = RomCreate();
    ASSERT_NE(moved, nullptr);
    *moved = std::move(*image);
    image.reset();
    EXPECT_EQ(moved->signature, moved->romData.data() + 0x1000);
    EXPECT_EQ(moved->modules[0].data.data(), body);
    EXPECT_TRUE(moved->modules[1].data.empty());
}

TEST(ImageLifeCycle, OpenOfAMissingFileGivesItsStatus) {
    RomImageHandle image;
    EXPECT_EQ(RomOpen(nullptr, &image), rom_status::kFileOpen);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(RomOpen("/nonexistent/quilmark.rom", &image), rom_status::kFileOpen);
}

}  // namespace
