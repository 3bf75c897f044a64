// Checks the encoder's bit streams with an archiver written elsewhere: each stream is wrapped
// in an LHA level-0 archive (method -lh5-) and lhasa tests the CRC and extracts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/bytes.h"
#include "lzh/lzh.h"
#include "tests/lzh/lzh_corpus.h"
#include "tests/support/peer.h"

namespace {

namespace fs = std::filesystem;
using lzh_corpus::Bytes;

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0), as LHA stores it.
std::uint16_t Crc16(const Bytes& data) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// One-member archive: level-0 header, the -lh5- bit stream, the end-of-archive zero byte.
Bytes LhaArchive(const std::string& name, const Bytes& original, std::span<const std::uint8_t> bits) {
    Bytes h(22 + name.size() + 2, 0);
    h[0] = static_cast<std::uint8_t>(h.size() - 2);  // header size after these two bytes
    std::copy_n("-lh5-", 5, h.begin() + 2);
    qm::StoreLe32(&h[7], static_cast<std::uint32_t>(bits.size()));
    qm::StoreLe32(&h[11], static_cast<std::uint32_t>(original.size()));
    qm::StoreLe32(&h[15], 0x00210000);  // 1980-01-01 00:00, MS-DOS format
    h[19] = 0x20;                       // archive attribute
    h[20] = 0;                          // header level
    h[21] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), h.begin() + 22);
    qm::StoreLe16(&h[22 + name.size()], Crc16(original));
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
    h[1] = sum;
    h.insert(h.end(), bits.begin(), bits.end());
    h.push_back(0);
    return h;
}

bool HaveLhasa() { return std::system("command -v lhasa >/dev/null 2>&1") == 0; }

class LhasaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_PEER(HaveLhasa(), "lhasa");
        dir_ = fs::temp_directory_path() / ("quilmark_lhasa_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Archives `bits` as `name`, lets lhasa test and extract it, and compares the result.
    void Check(const std::string& name, const Bytes& original, std::span<const std::uint8_t> bits) {
        const Bytes archive = LhaArchive(name, original, bits);
        const fs::path path = dir_ / (name + ".lzh");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                   static_cast<std::streamsize>(archive.size()));
        EXPECT_EQ(Run("t '" + path.string() + "'"), 0) << "lhasa reports a CRC or format error";
        ASSERT_EQ(Run("xqfw=out '" + path.string() + "'"), 0);
        std::ifstream in(dir_ / "out" / name, std::ios::binary);
        const Bytes back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(back == original) << "extracted " << back.size() << " of " << original.size() << " bytes";
    }
    int Run(const std::string& args) {
        return std::system(("cd '" + dir_.string() + "' && lhasa " + args + " >lhasa.log 2>&1").c_str());
    }
    fs::path dir_;
};

TEST_F(LhasaPeer, ExtractsEveryStream) {
    for (const auto& c : lzh_corpus::StreamCorpus()) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> stream(c.data.size() + 9);
        const std::uint32_t total = lzh::LzhCompress(stream, c.data);
        EXPECT_EQ(total <= c.data.size() + 8, !c.gives_up);
        // A stream that gave up is incomplete. The empty one (9 bytes, no bit stream) is left to
        // LzhCompress.EmptyInputIsNineBytes: an empty -lh5- member is a corner archivers treat
        // in their own ways.
        if (c.gives_up) continue;
        // The bit stream lies between the 8-byte header and the trailer byte.
        Check(c.name, c.data, std::span(stream).subspan(8, total - 9));
    }
}

TEST_F(LhasaPeer, ExtractsCraftedBlocks) {
    int n = 0;
    for (const auto& c : lzh_corpus::LiteralBlockCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = lzh_corpus::LiteralStream(c.data);
        ASSERT_FALSE(stream.empty());
        Check("crafted" + std::to_string(n++), c.data, std::span(stream).subspan(8, stream.size() - 9));
    }
}

}  // namespace
