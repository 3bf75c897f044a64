// Writing a file whole or not at all, whatever interrupts it: the no-replace write, and the
// signal handlers that remove a listed temporary file before the signal ends the program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "romlib/rom_temp_names.h"
#include "romlib/romlib.h"

namespace fs = std::filesystem;

namespace {

class FileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quilmark-write-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(FileWrite, WithoutReplaceAnExistingFileStaysAsItWas) {
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {4, 5, 6, 7};
    ASSERT_EQ(RomWriteFile(Path("rom.bin").c_str(), a, 3, false), rom_status::kOk);
    EXPECT_EQ(RomWriteFile(Path("rom.bin").c_str(), b, 4, false), rom_status::kFileExists);
    EXPECT_EQ(Slurp(Path("rom.bin")), std::string("\1\2\3"));
    ASSERT_EQ(RomWriteFile(Path("rom.bin").c_str(), b, 4, true), rom_status::kOk);
    EXPECT_EQ(Slurp(Path("rom.bin")), std::string("\4\5\6\7"));
    // A dangling link is written through, also without replace.
    fs::create_symlink("later.bin", Path("link.bin"));
    ASSERT_EQ(RomWriteFile(Path("link.bin").c_str(), a, 3, false), rom_status::kOk);
    EXPECT_EQ(Slurp(Path("later.bin")), std::string("\1\2\3"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"later.bin", "link.bin", "rom.bin"}));
}

// In a child: lists the names, runs `work`, and raises SIGTERM; the child must die of it.
void ExpectRemovedBySignal(const std::function<void()>& work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        ::raise(SIGTERM);
        ::_exit(0);  // reached only when the signal did not end the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(FileWrite, ASignalRemovesListedFilesAndFoldersThenEndsTheProgram) {
    const std::string folder = Path("private");
    const std::string inFolder = folder + "/picture.bmp";
    const std::string beside = Path("out.rom.qmtmp-1");
    ExpectRemovedBySignal([&] {
        RomRemoveOnSignal(folder);
        fs::create_directory(folder);
        RomRemoveOnSignal(inFolder);
        std::ofstream(inFolder) << "x";
        RomRemoveOnSignal(beside);
        std::ofstream(beside) << "y";
        RomRemoveOnSignal(Path("kept"));
        RomKeepOnSignal(Path("kept"));
        std::ofstream(Path("kept")) << "z";
    });
    EXPECT_EQ(Entries(), (std::vector<std::string>{"kept"}));
}

// A signal that comes while a listed name is being given to a file waits for the step, so the
// file made in the step is still removed.
TEST_F(FileWrite, ASignalDuringANamingStepIsActedOnAfterIt) {
    const std::string temp = Path("out.rom.qmtmp-2");
    ExpectRemovedBySignal([&] {
        RomWithoutInterruption([&] {
            RomRemoveOnSignal(temp);
            ::raise(SIGTERM);
            std::ofstream(temp) << "made after the signal came";
        });
        ::_exit(3);  // the deferred signal ends the program before this
    });
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
