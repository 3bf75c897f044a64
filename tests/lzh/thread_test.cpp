// Encoders and decoders on several threads at once give the bytes of one thread alone: the
// codec's state lives in its objects (one default pair per thread behind the Lzh functions).
// An encoder that shares one input's match finding among threads writes the stream of one
// thread for every thread count, also when all its threads share one CPU.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "lzh/lzh.h"
#include "lzh/match_finder.h"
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

namespace {

// The sanitizer build runs a few of the checks, on fewer thread counts.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFew = true;
constexpr unsigned kThreadCounts[] = {2, 8};
#else
constexpr bool kFew = false;
constexpr unsigned kThreadCounts[] = {2, 3, 4, 5, 6, 7, 8};
#endif

// The smallest input whose match finding is split between threads (two chunks and the
// warm-up of the finder that starts before the second).
constexpr std::size_t kSmallestSplit = 2 * 256 * 1024 + 128 * 1024;

Bytes CompressOn(lzh::Encoder& encoder, const Bytes& in, unsigned threads) {
    Bytes out(in.size() + 9);
    out.resize(std::min<std::size_t>(encoder.Compress(out, in, threads), out.size()));
    return out;
}

struct SplitCase {
    const char* name;
    Bytes data;
};

std::vector<SplitCase> SplitCases() {
    const Bytes mixed = lzh_corpus::Mixed(1600000, 11);
    const auto first = [&mixed](std::size_t n) {
        return Bytes(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(n));
    };
    if (kFew) return {{"the smallest split", first(kSmallestSplit)}, {"random a/b", lzh_corpus::Adversarial(kSmallestSplit, 0)}};
    std::vector<SplitCase> cases = {
        {"one below the smallest split", first(kSmallestSplit - 1)},
        {"the smallest split", first(kSmallestSplit)},
        {"many chunks", mixed},
        {"text", lzh_corpus::Text(900000, 12)},
    };
    for (unsigned kind = 0; kind < lzh_corpus::kAdversarialKinds; ++kind) {
        cases.push_back({lzh_corpus::AdversarialName(kind), lzh_corpus::Adversarial(kSmallestSplit + 40000, kind)});
    }
    return cases;
}

TEST(LzhThreads, EveryThreadCountWritesTheOneThreadStream) {
    lzh::Encoder encoder;
    for (const SplitCase& c : SplitCases()) {
        const Bytes one = CompressOn(encoder, c.data, 1);
        for (unsigned threads : kThreadCounts) {
            EXPECT_EQ(CompressOn(encoder, c.data, threads), one) << c.name << ", " << threads << " threads";
        }
    }
}

// A destination that cannot hold the stream: the encoder gives up at the same byte, having
// written the same bytes before it, whatever the thread count.
TEST(LzhThreads, GivingUpWritesTheSameBytes) {
    const Bytes in = lzh_corpus::Mixed(kSmallestSplit + 100000, 14);
    lzh::Encoder encoder;
    Bytes one(in.size() / 5, 0xEE);
    const std::uint32_t total = encoder.Compress(one, in, 1);
    ASSERT_EQ(total, in.size() + 9);
    for (unsigned threads : {2u, 8u}) {
        Bytes out(in.size() / 5, 0xEE);
        EXPECT_EQ(encoder.Compress(out, in, threads), total) << threads << " threads";
        EXPECT_EQ(out, one) << threads << " threads";
    }
}

TEST(LzhThreads, OneCpuGivesTheSameStream) {
    const Bytes in = lzh_corpus::Mixed(kSmallestSplit + 100000, 13);
    lzh::Encoder encoder;
    const Bytes one = CompressOn(encoder, in, 1);
    Bytes pinned;
    bool pinned_ok = false;
    // The workers inherit the affinity of the thread that starts them.
    std::thread t([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(static_cast<int>(sched_getcpu() < 0 ? 0 : sched_getcpu()), &set);
        pinned_ok = pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
        pinned = CompressOn(encoder, in, 4);
    });
    t.join();
    EXPECT_TRUE(pinned_ok);
    EXPECT_EQ(pinned, one);
}

// A finder copied from another, over a finder busy with other bytes, is described as the
// original and goes on to the same matches (the threads hand the exact finder on this way).
TEST(LzhThreads, ACopiedFinderGoesOnAsTheOriginal) {
    const Bytes in = lzh_corpus::Mixed(120000, 15);
    const Bytes other = lzh_corpus::Text(50000, 16);
    lzh::MatchFinder original;
    original.Start(in);
    original.Skip(70000);
    lzh::MatchFinder copy;
    copy.Start(other);
    copy.Skip(30000);
    copy.CopyFrom(original);
    std::vector<std::uint32_t> a, b;
    ASSERT_TRUE(original.Describe(a));
    ASSERT_TRUE(copy.Describe(b));
    EXPECT_EQ(a, b);
    std::vector<std::uint32_t> found_a(40000), found_b(40000);
    original.Record(found_a);
    copy.Record(found_b);
    EXPECT_EQ(found_a, found_b);
    ASSERT_TRUE(original.Describe(a));
    ASSERT_TRUE(copy.Describe(b));
    EXPECT_EQ(a, b);
}

}  // namespace
