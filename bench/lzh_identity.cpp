// Output identity of the LZH codec against its reference copy in bench/lzh_reference/ (the
// codec as it was before the speed work; it lives only here, never in the library).
//
//   lzh_identity encode FILE...   every file, and every length 0..20000 of generated inputs,
//                                 and a few large ones: the streams must be byte-identical
//   lzh_identity decode FILE...   streams of those inputs, plus thousands of mutated and cut
//                                 copies: the bytes written, the value returned and the damage
//                                 report must be identical
//   lzh_identity threads FILE...  every file, lengths around the points where the input is
//                                 split between threads, large and adversarial inputs: the
//                                 stream of every thread count 1..8 equal to the reference's
// Prints one summary line per part and exits 1 on the first difference.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/lzh_reference/lzh.h"
#include "lzh/lzh.h"
#include "tests/lzh/lzh_corpus.h"

namespace {

using lzh_corpus::Bytes;

Bytes ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Inputs of one length, of several kinds, so that short and long matches, literal-only blocks,
// give-ups and buffer slides all occur.
Bytes Generated(std::size_t n, unsigned kind) {
    switch (kind % 5) {
        case 0: return lzh_corpus::Mixed(n, n * 7 + 1);
        case 1: return lzh_corpus::Text(n, n * 7 + 2);
        case 2: return lzh_corpus::Binary(n, n * 7 + 3);
        case 3: {  // few distinct bytes in runs: long matches, 256-byte matches
            lzh_corpus::Rng rng(n * 7 + 4);
            Bytes b(n);
            for (std::size_t i = 0; i < n;) {
                const std::size_t run = 1 + rng.Below(300);
                const auto v = static_cast<std::uint8_t>(rng.Below(3));
                for (std::size_t k = 0; k < run && i < n; ++k) b[i++] = v;
            }
            return b;
        }
        default: return lzh_corpus::Random(n, n * 7 + 5);
    }
}

std::size_t g_checked = 0;

bool SameStream(const Bytes& in, const char* what) {
    Bytes a(in.size() + 9, 0xEE), b(in.size() + 9, 0xEE);
    const std::uint32_t ta = lzh::LzhCompress(a, in);
    const std::uint32_t tb = lzh_ref::LzhCompress(b, in);
    ++g_checked;
    if (ta != tb || a != b) {
        std::printf("DIFFERENT stream: %s (%zu bytes): total %u, reference %u\n", what, in.size(), ta, tb);
        return false;
    }
    return true;
}

int Encode(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (!SameStream(ReadFile(argv[i]), argv[i])) return 1;
    }
    const std::size_t files = g_checked;
    for (std::size_t n = 0; n <= 20000; ++n) {
        if (!SameStream(Generated(n, static_cast<unsigned>(n)), "generated")) return 1;
    }
    for (std::size_t n : {std::size_t{1} << 20, (std::size_t{3} << 20) + 12345, std::size_t{9} << 20}) {
        for (unsigned kind = 0; kind < 5; ++kind) {
            if (!SameStream(Generated(n, kind), "large generated")) return 1;
        }
    }
    std::printf("encode: %zu inputs identical (%zu files, lengths 0..20000, 15 large)\n", g_checked, files);
    return 0;
}

// The stream of every thread count 1..8 against the reference's (one thread).
bool SameOnThreads(const Bytes& in, const char* what) {
    Bytes ref(in.size() + 9, 0xEE);
    const std::uint32_t tr = lzh_ref::LzhCompress(ref, in);
    static lzh::Encoder encoder;
    for (unsigned threads = 1; threads <= 8; ++threads) {
        Bytes a(in.size() + 9, 0xEE);
        const std::uint32_t ta = encoder.Compress(a, in, threads);
        ++g_checked;
        if (ta != tr || a != ref) {
            std::printf("DIFFERENT stream on %u threads: %s (%zu bytes): total %u, reference %u\n",
                        threads, what, in.size(), ta, tr);
            return false;
        }
    }
    return true;
}

// The inputs large enough to be split: the files, lengths around the smallest split input and
// around chunk ends, large generated inputs and the kinds where the split cannot be used.
int Threads(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (!SameOnThreads(ReadFile(argv[i]), argv[i])) return 1;
    }
    const std::size_t files = g_checked;
    const Bytes mixed = Generated(3u << 20, 0);
    const Bytes text = Generated(3u << 20, 1);
    constexpr std::size_t kSmallestSplit = 2 * 256 * 1024 + 128 * 1024;
    for (std::size_t around : {kSmallestSplit, kSmallestSplit + 300, std::size_t{1} << 20,
                               (std::size_t{1} << 20) + 300, std::size_t{2} << 20}) {
        for (std::size_t n = around - 24; n <= around + 24; ++n) {
            if (!SameOnThreads(Bytes(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(n)), "mixed")) return 1;
            if (n % 4 == 0 &&
                !SameOnThreads(Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n)), "text")) return 1;
        }
    }
    for (unsigned kind = 0; kind < 5; ++kind) {
        if (!SameOnThreads(Generated((std::size_t{9} << 20) + kind * 4099, kind), "large generated")) return 1;
    }
    for (unsigned kind = 0; kind < lzh_corpus::kAdversarialKinds; ++kind) {
        for (std::size_t n : {std::size_t{700000}, std::size_t{3} << 20}) {
            for (std::uint64_t seed = 1; seed <= 3; ++seed) {
                if (!SameOnThreads(lzh_corpus::Adversarial(n, kind, seed), lzh_corpus::AdversarialName(kind))) return 1;
            }
        }
    }
    std::printf("threads: %zu streams identical on 1..8 threads (%zu of files)\n", g_checked, files);
    return 0;
}

struct Outcome {
    std::uint32_t returned;
    Bytes bytes;
    bool e, t, d;
    bool operator==(const Outcome&) const = default;
};

template <class F>
Outcome Run(F decompress, const Bytes& stream, std::size_t room) {
    Outcome o{};
    o.bytes.assign(room, 0x5A);
    decompress(o, stream);
    return o;
}

bool SameDecode(const Bytes& stream, std::size_t room) {
    const Outcome a = Run([](Outcome& o, const Bytes& s) {
        lzh::DecodeReport r;
        o.returned = lzh::LzhDecompress(o.bytes, s, r);
        o.e = r.input_exhausted, o.t = r.bad_code_table, o.d = r.distance_before_start;
    }, stream, room);
    const Outcome b = Run([](Outcome& o, const Bytes& s) {
        lzh_ref::DecodeReport r;
        o.returned = lzh_ref::LzhDecompress(o.bytes, s, r);
        o.e = r.input_exhausted, o.t = r.bad_code_table, o.d = r.distance_before_start;
    }, stream, room);
    ++g_checked;
    if (!(a == b)) return false;
    // In pieces the whole stream is expanded: its bytes, value and report are those of a
    // destination of the expanded size (the stream's own field, when it has a header).
    if (b.returned != room) return true;
    Outcome c{};
    lzh::DecodeReport r;
    c.returned = lzh::LzhDecompressInPieces(stream, r, [&](std::span<const std::uint8_t> piece) {
        c.bytes.insert(c.bytes.end(), piece.begin(), piece.end());
        return true;
    });
    c.e = r.input_exhausted, c.t = r.bad_code_table, c.d = r.distance_before_start;
    ++g_checked;
    return c == b;
}

int Decode(int argc, char** argv) {
    std::vector<Bytes> inputs;
    for (int i = 2; i < argc; ++i) inputs.push_back(ReadFile(argv[i]));
    for (std::size_t n : {0, 1, 100, 3000, 8192, 8193, 20000, 70000, 300000}) {
        for (unsigned kind = 0; kind < 4; ++kind) inputs.push_back(Generated(n, kind));
    }
    lzh_corpus::Rng rng(2024);
    std::size_t streams = 0, mutated = 0;
    for (const Bytes& in : inputs) {
        Bytes s(in.size() + 9);
        s.resize(std::min<std::size_t>(lzh::LzhCompress(s, in), s.size()));
        ++streams;
        if (!SameDecode(s, in.size())) {
            std::printf("DIFFERENT decode of a clean stream (%zu bytes)\n", in.size());
            return 1;
        }
        // Small streams get many mutations, large ones fewer (each costs a full decode).
        const unsigned rounds = in.size() > 100000 ? 40 : in.size() > 10000 ? 300 : 1500;
        for (unsigned r = 0; r < rounds; ++r) {
            Bytes m = s;
            std::size_t room = in.size();
            switch (r % 6) {
                case 0:  // one bit flipped
                    if (!m.empty()) m[rng.Below(static_cast<std::uint32_t>(m.size()))] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
                    break;
                case 1:  // a few random bytes
                    for (unsigned k = 0, c = 1 + rng.Below(8); k < c && !m.empty(); ++k)
                        m[rng.Below(static_cast<std::uint32_t>(m.size()))] = static_cast<std::uint8_t>(rng.Next());
                    break;
                case 2:  // cut short
                    m.resize(rng.Below(static_cast<std::uint32_t>(m.size()) + 1));
                    break;
                case 3:  // a bit flipped in the first bytes of the bit stream (the tables)
                    if (m.size() > 8) m[8 + rng.Below(static_cast<std::uint32_t>(std::min<std::size_t>(m.size() - 8, 64)))] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
                    break;
                case 4:  // a wrong expanded size, the destination sized by it (bounded)
                    if (m.size() >= 8) {
                        const std::uint32_t e = rng.Below(static_cast<std::uint32_t>(in.size()) * 2 + 100);
                        for (int b = 0; b < 4; ++b) m[4 + b] = static_cast<std::uint8_t>(e >> (8 * b));
                        room = e;
                    }
                    break;
                default:  // random tail after a valid prefix
                    if (m.size() > 9) {
                        const std::size_t from = 9 + rng.Below(static_cast<std::uint32_t>(m.size() - 9));
                        for (std::size_t k = from; k < m.size(); ++k) m[k] = static_cast<std::uint8_t>(rng.Next());
                    }
            }
            ++mutated;
            if (!SameDecode(m, room)) {
                std::printf("DIFFERENT decode of a mutated stream (input %zu bytes, mutation %u)\n", in.size(), r % 6);
                return 1;
            }
        }
    }
    // Pure garbage with plausible headers.
    for (unsigned r = 0; r < 3000; ++r) {
        Bytes g = lzh_corpus::Random(9 + rng.Below(4000), r + 77);
        const std::uint32_t e = rng.Below(50000);
        const auto total = static_cast<std::uint32_t>(g.size());
        for (int b = 0; b < 4; ++b) {
            g[b] = static_cast<std::uint8_t>(total >> (8 * b));
            g[4 + b] = static_cast<std::uint8_t>(e >> (8 * b));
        }
        ++mutated;
        if (!SameDecode(g, e)) {
            std::printf("DIFFERENT decode of random bits\n");
            return 1;
        }
    }
    std::printf("decode: %zu decodes identical in bytes, value and report (%zu clean streams, %zu damaged)\n",
                g_checked, streams, mutated);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "encode") == 0) return Encode(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "decode") == 0) return Decode(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "threads") == 0) return Threads(argc, argv);
    std::fprintf(stderr, "usage: lzh_identity encode|decode|threads [FILE...]\n");
    return 2;
}
