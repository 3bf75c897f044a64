// Encoders and decoders on several threads at once give the bytes of one thread alone: the
// codec's state lives in its objects (one default pair per thread behind the Lzh functions).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lzh/lzh.h"
#include "tests/lzh/lzh_corpus.h"

namespace {

using lzh_corpus::Bytes;

struct Expected {
    Bytes input;
    Bytes stream;  // what one thread alone writes
};

Bytes Compress(lzh::Encoder* encoder, const Bytes& in) {
    Bytes out(in.size() + 9);
    const std::uint32_t total = encoder ? encoder->Compress(out, in) : lzh::LzhCompress(out, in);
    out.resize(std::min<std::size_t>(total, out.size()));
    return out;
}

TEST(LzhThreads, ConcurrentCallsGiveTheSingleThreadedBytes) {
    std::vector<Expected> work;
    for (std::size_t n : {std::size_t{0}, std::size_t{300}, std::size_t{20000}, std::size_t{70000}}) {
        work.push_back({lzh_corpus::Text(n, n + 1), {}});
        work.push_back({lzh_corpus::Mixed(n), {}});
    }
    work.push_back({lzh_corpus::Random(5000, 9), {}});  // gives up
    for (auto& w : work) w.stream = Compress(nullptr, w.input);

    constexpr int kThreads = 4;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&work, &failures, t] {
            lzh::Encoder own_encoder;  // odd threads use an object of their own
            lzh::Decoder own_decoder;
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < work.size(); ++i) {
                    const Expected& w = work[(i + static_cast<std::size_t>(t)) % work.size()];
                    const Bytes stream = Compress(t % 2 ? &own_encoder : nullptr, w.input);
                    if (stream != w.stream) ++failures[t];
                    if (stream.size() > w.input.size() + 8) continue;  // the encoder gave up
                    Bytes back(w.input.size());
                    lzh::DecodeReport report;
                    const std::uint32_t r = t % 2 ? own_decoder.Decompress(back, stream, report)
                                                  : lzh::LzhDecompress(back, stream, report);
                    if (r != w.input.size() || back != w.input || report.Damaged()) ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
