// Generated inputs (and crafted streams) for the LZH encoder's tests and benchmark. Every generator is a fixed
// function of its arguments (own PRNG, no std distributions), so the data is the same on every
// machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "lzh/block_coder.h"

namespace lzh_corpus {

using Bytes = std::vector<std::uint8_t>;

// SplitMix64.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

private:
    std::uint64_t state_;
};

inline Bytes Random(std::size_t n, std::uint64_t seed = 1) {
    Rng rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng.Next());
    return out;
}

// English-like text: words from a small vocabulary with a skewed choice, sentences, lines.
inline Bytes Text(std::size_t n, std::uint64_t seed = 2) {
    static const char* const kWords[] = {
        "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "with", "was",
        "on", "be", "by", "this", "are", "or", "from", "boot", "logo", "module", "image",
        "checksum", "block", "window", "stream", "header", "picture", "palette", "compressed",
        "firmware", "region", "address", "record", "table", "length", "offset", "signature"};
    constexpr std::uint32_t kCount = sizeof(kWords) / sizeof(kWords[0]);
    Rng rng(seed);
    std::string s;
    std::size_t line = 0;
    bool start = true;
    while (s.size() < n) {
        // Squaring the index makes short, common words more frequent.
        const std::uint32_t a = rng.Below(kCount);
        std::string w = kWords[a * a / kCount];
        if (start) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        s += w;
        start = rng.Below(9) == 0;
        s += start ? ". " : " ";
        if (s.size() - line > 72) {
            s += '\n';
            line = s.size();
        }
    }
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

// Looks like compiled 16/32-bit code and data: opcode-heavy runs with common prefixes and
// near, little-endian offsets, tables of increasing addresses, strings and zero padding.
inline Bytes Binary(std::size_t n, std::uint64_t seed = 3) {
    static const std::uint8_t kOps[] = {0x55, 0x8B, 0x89, 0xE8, 0xC3, 0x50, 0x53, 0x5D, 0x83,
                                        0x74, 0x75, 0xEB, 0x33, 0xC0, 0x66, 0x0F, 0xB8, 0xFF};
    Rng rng(seed);
    Bytes out;
    out.reserve(n + 64);
    std::uint32_t addr = 0xF0000;
    while (out.size() < n) {
        switch (rng.Below(8)) {
            case 0:  // address table
                for (std::uint32_t i = 0, k = 2 + rng.Below(12); i < k; ++i) {
                    addr += 4 + rng.Below(60);
                    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(addr >> (8 * b)));
                }
                break;
            case 1:  // string
                for (std::uint32_t i = 0, k = 4 + rng.Below(20); i < k; ++i)
                    out.push_back(static_cast<std::uint8_t>("BIOS Setup Error Press"[rng.Below(22)]));
                out.push_back(0);
                break;
            case 2:  // padding
                out.insert(out.end(), 1 + rng.Below(24), std::uint8_t{0});
                break;
            default:  // code
                for (std::uint32_t i = 0, k = 3 + rng.Below(30); i < k; ++i) {
                    out.push_back(kOps[rng.Below(sizeof(kOps))]);
                    if (rng.Below(3) == 0) {
                        out.push_back(static_cast<std::uint8_t>(rng.Below(64)));
                        out.push_back(static_cast<std::uint8_t>(rng.Below(4)));
                    }
                }
        }
    }
    out.resize(n);
    return out;
}

// Pieces of text, binary, zeros, random bytes and repeats of earlier data.
inline Bytes Mixed(std::size_t n, std::uint64_t seed = 4) {
    Rng rng(seed);
    Bytes out;
    out.reserve(n + 8192);
    while (out.size() < n) {
        const std::size_t len = 256 + rng.Below(6000);
        Bytes piece;
        switch (rng.Below(6)) {
            case 0: piece = Text(len, rng.Next()); break;
            case 1: piece = Binary(len, rng.Next()); break;
            case 2: piece.assign(len, static_cast<std::uint8_t>(rng.Below(2) ? 0x00 : 0xFF)); break;
            case 3: piece = Random(len / 4, rng.Next()); break;
            default:  // an earlier stretch again, near or far
                if (out.size() > len) {
                    const std::size_t from = out.size() - len - rng.Below(
                        static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - len, 20000)));
                    piece.assign(out.begin() + static_cast<std::ptrdiff_t>(from),
                                 out.begin() + static_cast<std::ptrdiff_t>(from + len));
                }
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(n);
    return out;
}

// Inputs on which a match finder started fresh inside the data keeps finding other matches than
// one that ran from the start (their trees never meet), so the encoder's threads cannot share
// the work: each is one of `kAdversarialKinds`.
inline constexpr unsigned kAdversarialKinds = 3;
inline const char* AdversarialName(unsigned kind) {
    static const char* const kNames[] = {"random a/b", "long-range copies", "periodic"};
    return kNames[kind % kAdversarialKinds];
}
inline Bytes Adversarial(std::size_t n, unsigned kind, std::uint64_t seed = 6) {
    Rng rng(seed);
    Bytes out;
    out.reserve(n + 70000);
    switch (kind % kAdversarialKinds) {
        case 0:  // two byte values at random: every short string occurs all the time
            for (std::size_t i = 0; i < n; ++i) out.push_back(rng.Below(2) ? 'a' : 'b');
            break;
        case 1:  // random pieces and copies of stretches from far beyond the window
            while (out.size() < n) {
                const std::size_t len = 2000 + rng.Below(60000);
                if (out.size() < 100000 || rng.Below(3) == 0) {
                    const Bytes piece = rng.Below(2) ? Random(len, rng.Next()) : Text(len, rng.Next());
                    out.insert(out.end(), piece.begin(), piece.end());
                } else {
                    const std::size_t from = rng.Below(static_cast<std::uint32_t>(out.size() - len));
                    for (std::size_t k = 0; k < len; ++k) out.push_back(out[from + k]);
                }
            }
            break;
        default: {  // one random period (a few hundred to a few thousand bytes) over and over
            const Bytes period = Random(300 + rng.Below(5000), rng.Next());
            for (std::size_t i = 0; i < n; ++i) out.push_back(period[i % period.size()]);
        }
    }
    out.resize(n);
    return out;
}

// The inputs every stream check runs on. `gives_up`: the stream would not be smaller than the
// input, so the encoder is expected to give up.
struct Case {
    const char* name;
    Bytes data;
    bool gives_up;
};

inline std::vector<Case> StreamCorpus() {
    const Bytes mixed = Mixed(1 << 20);
    return {
        {"empty", {}, true},
        {"one_byte", {0x41}, true},
        {"equal_256", Bytes(256, 0x41), false},
        {"text", Text(100000), false},
        {"binary", Binary(70000), false},
        {"zeros", Bytes(100000, 0), false},
        {"random", Random(30000), true},
        {"mixed_8192", Bytes(mixed.begin(), mixed.begin() + 8192), false},
        {"mixed_16384", Bytes(mixed.begin(), mixed.begin() + 16384), false},
        {"mixed_16385", Bytes(mixed.begin(), mixed.begin() + 16385), false},
        {"mixed_1mib", mixed, false},
    };
}

// Byte sequences whose literal-only blocks exercise particular table layouts.
struct BlockCase {
    const char* name;
    Bytes data;
};

inline std::vector<BlockCase> LiteralBlockCases() {
    std::vector<BlockCase> out;
    // Four equally frequent bytes: all C lengths equal, so the T table is a single value.
    Bytes four;
    for (int i = 0; i < 200; ++i) four.push_back(static_cast<std::uint8_t>(i % 4));
    out.push_back({"single T symbol", four});
    // Fibonacci frequencies over 19 bytes: a Huffman tree 18 deep, limited to 16 bits.
    Bytes fib;
    std::uint32_t a = 1, b = 1;
    for (int sym = 0; sym < 19; ++sym) {
        fib.insert(fib.end(), a, static_cast<std::uint8_t>(sym * 13));
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    Rng rng(5);
    for (std::size_t i = fib.size(); i > 1; --i) std::swap(fib[i - 1], fib[rng.Below(static_cast<std::uint32_t>(i))]);
    out.push_back({"limited lengths", fib});
    return out;
}

// The complete LZH stream of `data` coded as literals only, straight through the block coder.
inline Bytes LiteralStream(const Bytes& data) {
    Bytes stream(data.size() + 9, 0);
    lzh::BlockCoder coder;
    coder.Start(std::span(stream).subspan(8, data.size()), static_cast<std::uint32_t>(data.size()));
    for (std::uint8_t byte : data) coder.Put(byte);
    coder.Finish();
    if (coder.GaveUp()) return {};
    const std::uint32_t total = coder.BytesWritten() + 9;
    qm::StoreLe32(stream.data(), total);
    qm::StoreLe32(stream.data() + 4, static_cast<std::uint32_t>(data.size()));
    stream.resize(total);
    stream.back() = 0;
    return stream;
}

}  // namespace lzh_corpus
