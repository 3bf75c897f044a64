// Fuzz target: the library's LZH decoder against the frozen earlier copy of the codec in
// bench/lzh_reference/. Both decode the same stream into destinations of the same size; the
// bytes of the whole destination, the value returned and the damage report must be the same.
// The in-pieces decode must hand over the bytes, value and report of a whole decode of the
// stream's expanded size, in pieces no larger than kPieceSize + 255.
//
// Input: byte 0 picks how the destination is sized (its low two bits), bytes 1-3 give a number
// n (little-endian), the rest is the stream. With its expanded-size field E, the destination is
//   0: E    1: E - n (short, at least 0)    2: E + n (over-long)    3: n
// and never more than 64 KiB, or 1 MiB when the other six bits of byte 0 are all set; the same
// bound holds for the in-pieces decode. Most inputs stay small, so that the fuzzer runs many of
// them, and the large bound still reaches past a piece's end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "bench/lzh_reference/lzh.h"
#include "common/bytes.h"
#include "lzh/lzh.h"

namespace {

constexpr std::uint64_t kMostRoom = 1u << 16;
constexpr std::uint64_t kMostRoomLarge = 1u << 20;

struct Outcome {
    std::uint32_t returned = 0;
    std::vector<std::uint8_t> bytes;
    bool input_exhausted = false;
    bool bad_code_table = false;
    bool distance_before_start = false;
};

template <class Report>
void TakeReport(Outcome& o, const Report& r) {
    o.input_exhausted = r.input_exhausted;
    o.bad_code_table = r.bad_code_table;
    o.distance_before_start = r.distance_before_start;
}

// Decodes `stream` into `room` bytes of 0x5A with one of the two codecs' LzhDecompress.
template <class Report, class Decode>
Outcome DecodeWith(Decode decode, std::span<const std::uint8_t> stream, std::size_t room) {
    Outcome o;
    o.bytes.assign(room, 0x5A);
    Report r;
    o.returned = decode(std::span<std::uint8_t>(o.bytes), stream, r);
    TakeReport(o, r);
    return o;
}

Outcome DecodeLibrary(std::span<const std::uint8_t> stream, std::size_t room) {
    return DecodeWith<lzh::DecodeReport>(
        [](std::span<std::uint8_t> out, std::span<const std::uint8_t> in, lzh::DecodeReport& r) {
            return lzh::LzhDecompress(out, in, r);
        },
        stream, room);
}

Outcome DecodeReference(std::span<const std::uint8_t> stream, std::size_t room) {
    return DecodeWith<lzh_ref::DecodeReport>(
        [](std::span<std::uint8_t> out, std::span<const std::uint8_t> in, lzh_ref::DecodeReport& r) {
            return lzh_ref::LzhDecompress(out, in, r);
        },
        stream, room);
}

[[noreturn]] void Differ(const char* what, const Outcome& got, const Outcome& ref) {
    std::fprintf(stderr,
                 "lzh_decode_diff_fuzz: %s differs: returned %u / reference %u, %zu / %zu bytes, "
                 "report (exhausted, table, distance) %d%d%d / %d%d%d",
                 what, got.returned, ref.returned, got.bytes.size(), ref.bytes.size(),
                 got.input_exhausted, got.bad_code_table, got.distance_before_start,
                 ref.input_exhausted, ref.bad_code_table, ref.distance_before_start);
    const auto [g, r] = std::mismatch(got.bytes.begin(), got.bytes.end(), ref.bytes.begin(), ref.bytes.end());
    if (g != got.bytes.end() && r != ref.bytes.end())
        std::fprintf(stderr, ", first different byte at %td: %02X / %02X", g - got.bytes.begin(), *g, *r);
    std::fprintf(stderr, "\n");
    std::abort();
}

void Compare(const char* what, const Outcome& got, const Outcome& ref) {
    if (got.returned != ref.returned || got.bytes != ref.bytes ||
        got.input_exhausted != ref.input_exhausted || got.bad_code_table != ref.bad_code_table ||
        got.distance_before_start != ref.distance_before_start)
        Differ(what, got, ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const unsigned mode = input.empty() ? 0u : input[0] & 3u;
    const std::uint64_t most = !input.empty() && (input[0] & 0xFCu) == 0xFCu ? kMostRoomLarge : kMostRoom;
    std::uint64_t n = 0;
    for (std::size_t i = 1; i < 4 && i < input.size(); ++i) n |= std::uint64_t{input[i]} << (8 * (i - 1));
    const std::span<const std::uint8_t> stream = input.subspan(std::min<std::size_t>(4, input.size()));

    const std::uint64_t field = qm::ReadLe32(stream, 4).value_or(0);
    std::uint64_t room = 0;
    switch (mode) {
        case 0: room = field; break;
        case 1: room = field > n ? field - n : 0; break;
        case 2: room = field + n; break;
        default: room = n;
    }
    room = std::min(room, most);

    const Outcome ref = DecodeReference(stream, static_cast<std::size_t>(room));
    Compare("whole-buffer decode", DecodeLibrary(stream, static_cast<std::size_t>(room)), ref);

    // In pieces the whole expanded size is decoded: bounded like the destination.
    const std::uint32_t expanded = ref.returned;
    if (expanded > most) return 0;
    Outcome pieces;
    lzh::DecodeReport r;
    pieces.returned = lzh::LzhDecompressInPieces(stream, r, [&](std::span<const std::uint8_t> piece) {
        if (piece.size() > lzh::kPieceSize + 255) {
            std::fprintf(stderr, "lzh_decode_diff_fuzz: a piece of %zu bytes\n", piece.size());
            std::abort();
        }
        pieces.bytes.insert(pieces.bytes.end(), piece.begin(), piece.end());
        return true;
    });
    TakeReport(pieces, r);
    Compare("in-pieces decode", pieces, expanded == room ? ref : DecodeReference(stream, expanded));
    return 0;
}
