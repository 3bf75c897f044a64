// Fuzz target: any bytes through RomCreate, RomParse and RomClose. Built for libFuzzer when
// QUILMARK_FUZZ is on; otherwise a replay program that runs the files or folders it is given.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "romlib/romlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (RomCreate() != rom_status::kOk) return 0;
    (void)RomParse(std::span<const std::uint8_t>(data, size));
    RomClose();
    return 0;
}

#ifndef QUILMARK_FUZZ
namespace {

bool Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file() && Replay(entry.path())) ++replayed;
        } else if (Replay(arg)) {
            ++replayed;
        } else {
            std::fprintf(stderr, "parse_fuzz: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("parse_fuzz: %d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
#endif
