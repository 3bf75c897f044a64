// Match finding on several threads with the items of the one-thread parse, byte for byte.
//
// A match finder's choices depend on its whole state (the tree's stored positions and pending
// marks can outlive any fixed distance), so a finder started fresh somewhere inside the input
// is not trusted: it is checked. The input is cut into chunks at multiples of the window size.
// The calling thread parses chunk 0 with its own finder. Each worker takes the next chunk,
// starts a fresh finder a warm-up before it, describes the finder's state just before the
// chunk, records the longest match at every position of the chunk, and describes its state at
// the chunk's end. When the parse reaches chunk c, the exact finder's state there (the calling
// thread's finder, or the end of an accepted chunk c - 1) is compared with chunk c's start:
// equal, chunk c's matches are the exact finder's and its finder is the exact one after it;
// different, the exact finder goes on through chunk c on the calling thread. When the states
// keep differing the workers are stopped and the rest is parsed on one thread. The last
// positions (where the parse cuts matches at the input's end, which changes the finder's next
// steps) always come from the exact finder itself.
#include "lzh/parallel_parse.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lzh/block_coder.h"
#include "lzh/lzh_format.h"

namespace lzh {
namespace {

constexpr std::size_t kWarmUp = 128 * 1024;    // a worker's finder starts this far before its job
constexpr std::size_t kChunk = 256 * 1024;     // positions between two checks
constexpr std::size_t kTail = 300;             // positions at the end left to the exact finder
constexpr std::size_t kStep = 8192;            // positions between looks at the stop flags
constexpr std::size_t kCheckedStarts = 4;      // chunk starts of a job that can be checked
constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();
// Before the workers' first chunk, two fresh finders tell early whether they meet the exact one
// on this input: each starts a warm-up before its point and is compared with the exact finder
// there (see Probe). They run on the workers whose jobs come last, before those jobs, so that
// the process never has more threads than it was given (one worker: no probes; two: one).
constexpr std::size_t kProbes[] = {kWarmUp + kWindowSize, kWarmUp + 2 * kWindowSize};
constexpr std::size_t kProbeCount = std::size(kProbes);

// A probe's run. The worker first gives `exact`, a finder whose memory it has touched; the
// parse, passing the probe's point, copies its exact finder into it (a copy costs it far less
// than a description); the worker describes both finders and sets `done`. The parse counts
// the answer once it is there, never waiting for it. The flags are read and set under the
// mutex.
struct Probe {
    std::size_t at = 0;  // the states are the finders' after position at - 1
    std::unique_ptr<MatchFinder> exact;
    bool ready = false;     // `exact` is there to be copied into
    bool reached = false;   // the parse has passed the point,
    bool copied = false;    // having copied its finder into `exact`
    bool done = false;      // the worker has left the probe,
    bool answered = false;  // having compared the two (not: no thread ran it, out of memory,
                            // or the parse passed before `exact` was there)
    bool met = false;       // the states are the same
    bool compared = false;  // the parse has counted the answer
};

// A worker's run of consecutive chunks with one fresh finder. The worker fills `found`,
// `states` and `state_ok` before it raises `described` or `recorded` (under the mutex); the
// parse reads them only below those counts, and the finder only once `done` is set.
struct Job {
    std::size_t first = 0;  // chunks first .. end - 1
    std::size_t end = 0;
    bool last = false;      // the input's last chunk is its
    std::unique_ptr<MatchFinder> finder;
    // From the first chunk's first position on; not filled in advance, so that only what is
    // recorded is ever touched.
    std::unique_ptr<std::uint32_t[]> found;
    // states[i]: the finder just before chunk first + i; states[end - first]: after the last.
    // Only the first few starts and the end are described (a start further in is taken only
    // by going on within the job).
    std::vector<std::vector<std::uint32_t>> states;
    std::vector<char> state_ok;
    std::size_t described = 0;  // states[0 .. described - 1] are there
    std::size_t recorded = 0;   // chunks whose found words are all there
    bool done = false;          // the worker has left the job
    std::atomic<bool> cancel{false};
};

class CoderSink final : public ItemSink {
public:
    explicit CoderSink(BlockCoder& coder) : coder_(coder) {}
    void Put(std::uint16_t c, std::uint16_t d) override { coder_.Put(c, d); }
    bool Stopped() const override { return coder_.GaveUp(); }

private:
    BlockCoder& coder_;
};

// A block handed over by the coder; `taken` by a worker or the parse, then `coded`.
struct BlockTask {
    LoneBlock block;
    bool taken = false;
    bool coded = false;
    bool failed = false;  // out of memory on a worker: the parse codes it
};

// More blocks than this waiting to be coded, the parse codes the oldest itself.
constexpr std::size_t kWaitingBlocks = 8;

class Speculation {
public:
    Speculation(std::span<const std::uint8_t> source, unsigned threads, MatchFinder& own,
                BlockCoder& coder)
        : source_(source), own_(own), coder_(coder) {
        const std::size_t end = source.size() - kTail;
        const std::size_t chunks = end / kChunk;  // at least 2
        for (std::size_t c = 0; c < chunks; ++c) bounds_.push_back(c * kChunk);
        bounds_.push_back(end);
        // The calling thread finds the matches of the first x chunks itself, then parses and
        // codes the workers' chunks, at about p = 0.14 of a chunk's finding each. Each of the w
        // workers has half a chunk of warm-up (h), and the last q of them run a probe first,
        // another h each, with that much less of the chunks, so that all end together. x
        // balances the two sides: x + p (m - x) = (m - x + q h) / w + h.
        const std::size_t workers = std::min<std::size_t>(threads - 1, chunks - 1);
        // Workers first .. workers - 1 run a probe each, then take jobs as the others do (the
        // jobs go out in input order, so theirs are the last ones, needed last).
        const std::size_t probes = std::min(kProbeCount, workers - 1);
        const std::size_t first = workers - probes;
        const double m = static_cast<double>(chunks);
        const double w = static_cast<double>(workers);
        const double q = static_cast<double>(probes);
        constexpr double kParse = 0.14;  // p
        constexpr double kWarm = 0.5;    // h
        const double x = (m * (1 / w - kParse) + kWarm + q * kWarm / w) / (1 - kParse + 1 / w);
        const std::size_t mine = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0.0, x) + 0.5), 1, chunks - workers);
        const double share = (static_cast<double>(chunks - mine) + q * kWarm) / w;
        job_of_.assign(chunks, 0);
        double until = static_cast<double>(mine);
        std::size_t begin = mine;
        for (std::size_t j = 0; j < workers; ++j) {
            until += j < first ? share : share - kWarm;
            // At least one chunk each, and one left for each job after this one.
            const std::size_t stop = j + 1 == workers ? chunks : std::clamp<std::size_t>(static_cast<std::size_t>(until + 0.5), begin + 1, chunks - (workers - j - 1));
            auto job = std::make_unique<Job>();
            job->first = begin;
            job->end = stop;
            job->last = stop == chunks;
            for (std::size_t c = begin; c < stop; ++c) job_of_[c] = jobs_.size();
            jobs_.push_back(std::move(job));
            begin = stop;
        }
        for (std::size_t k = 0; k < probes; ++k) {
            probes_.emplace_back();
            probes_.back().at = kProbes[k];
        }
        // The calling thread starts one worker, which starts the others: starting a thread
        // takes long on a busy machine (milliseconds for several), and the parse goes on
        // meanwhile.
        try {
            threads_.emplace_back([this, workers, first] { Spawn(workers, first); });
        } catch (...) {  // no worker: the parse goes on alone
        }
        coder_.SetHandOff([this](LoneBlock&& block) { HandOver(std::move(block)); });
        own_.Start(source_);
        live_ = &own_;
        next_chunk_ = jobs_.front()->first;
        live_limit_ = threads_.empty()    ? kNowhere
                      : probes_.empty()   ? bounds_[next_chunk_]
                                          : probes_.front().at;
    }

    ~Speculation() {
        Close();
        for (std::thread& t : threads_) t.join();
        coder_.SetHandOff(nullptr);
    }

    // No more blocks come: the workers leave once every block is taken (they are on their way
    // out while the parse appends the last blocks, not when it comes to join them).
    void Close() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            closing_ = true;
        }
        changed_.notify_all();
    }

    // Writes the coded blocks into the stream, in order, as far as they are coded (`all`: every
    // block handed over, coding those no worker has taken).
    void AppendBlocks(bool all) {
        for (;;) {
            BlockTask* task = nullptr;
            bool code_here = false;
            {
                std::unique_lock lock(mutex_);
                if (appended_ == tasks_.size()) return;
                task = tasks_[appended_].get();
                if (!task->taken) {
                    if (!all && tasks_.size() - appended_ <= kWaitingBlocks) return;
                    task->taken = true;
                    ++untaken_;  // the oldest untaken task is this one
                    code_here = true;
                } else if (!task->coded) {
                    if (!all) return;
                    changed_.wait(lock, [task] { return task->coded; });
                }
                code_here = code_here || task->failed;
            }
            if (code_here) task->block.Code();
            coder_.Append(task->block);
            task->block = LoneBlock();
            ++appended_;
        }
    }

    Speculation(const Speculation&) = delete;
    Speculation& operator=(const Speculation&) = delete;

    // The found word of position t, its length cut at the input's end as the parse uses it.
    // Positions are asked for in increasing order.
    std::uint32_t Get(std::size_t t) {
        if (t - seg_begin_ < seg_size_) return seg_[t - seg_begin_];
        return Slow(t);
    }

    // The exact finder, when it alone serves the rest of the input and last served position t.
    MatchFinder* AloneFrom(std::size_t t) const {
        return live_ != nullptr && live_limit_ == kNowhere && at_ == t ? live_ : nullptr;
    }

private:
    std::uint32_t Slow(std::size_t t) {
        for (;;) {
            if (t - seg_begin_ < seg_size_) return seg_[t - seg_begin_];
            if (live_ != nullptr) {
                if (t < live_limit_) {
                    live_->Skip(t - at_);
                    at_ = t;
                    return live_->Clamped();
                }
                // Bring the exact finder to the chunk's last position: the next chunk starts.
                live_->Skip(live_limit_ - 1 - at_);
                at_ = live_limit_ - 1;
                if (probe_ < probes_.size()) {
                    Check(probes_[probe_++]);
                    continue;
                }
            }
            Enter(next_chunk_);
        }
    }

    // Waits until `ready` holds or the worker has left the job; returns `ready`.
    template <class Ready>
    bool WaitFor(const Job& job, Ready&& ready) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready() || job.done; });
        return ready();
    }

    // Moves the parse into chunk c, whose first position is wanted next.
    void Enter(std::size_t c) {
        next_chunk_ = c + 1;
        seg_size_ = 0;
        const std::size_t chunks = bounds_.size() - 1;
        if (c == chunks) {  // the tail, on the exact finder
            if (live_ == nullptr) TakeFinder(c);
            live_limit_ = kNowhere;
            StopWorkers();
            return;
        }
        CompareProbes();
        if (live_ != nullptr && Hopeless()) {  // the probes missed as well: no more checks
            GoAlone();
            return;
        }
        bool held = false;  // the workers waited since the last check (it missed)
        {
            const std::lock_guard lock(mutex_);
            held = paused_;
            paused_ = false;
        }
        changed_.notify_all();
        Job& job = *jobs_[job_of_[c]];
        const std::size_t i = c - job.first;
        if (live_ == nullptr && current_ == &job) {  // the job's finder is the exact one
            if (WaitFor(job, [&] { return job.recorded > i; })) {
                UseChunk(job, c);
                return;
            }
            TakeFinder(c);
        }
        const Meeting check = Meets(job, i);
        if (check == Meeting::kNotReady && !held) {
            // The workers may only be slow to start (a busy machine): no evidence either way.
            live_limit_ = bounds_[c + 1];
            return;
        }
        if (check == Meeting::kMet) {
            ++accepted_;
            met_ = true;
            if (current_ != nullptr && current_ != &job) current_->cancel = true;
            live_ = nullptr;
            UseChunk(job, c);
            return;
        }
        ++failures_;  // also a worker not there that a miss before held back
        if (live_ == nullptr) TakeFinder(c);
        if (accepted_ == 0 && check == Meeting::kMissed) {
            // Nothing has met the exact finder yet: the workers wait until the next check
            // rather than take processor time from the parse on an input where they may never.
            const std::lock_guard lock(mutex_);
            paused_ = true;
        }
        if (Hopeless()) {
            GoAlone();
        } else {
            live_limit_ = c + 1 < chunks ? bounds_[c + 1] : kNowhere;
        }
    }

    // The exact finder serves the rest of the input alone.
    void GoAlone() {
        StopWorkers();
        live_limit_ = kNowhere;
    }

    // The last worker's run: starts workers 0 .. count - 2 (those from `first` on run a probe
    // first), runs its own probe and the jobs, then waits for the others. When fewer threads
    // start than asked for, those that did take every job, and the probes that no thread runs
    // are told as done without an answer, which counts neither way.
    void Spawn(std::size_t count, std::size_t first) {
        std::vector<std::thread> others;
        std::size_t started = 0;
        try {
            others.reserve(count - 1);
            for (; started + 1 < count; ++started) {
                Probe* probe = started >= first ? &probes_[started - first] : nullptr;
                others.emplace_back([this, probe] {
                    if (probe != nullptr) Run(*probe);
                    Work();
                });
            }
        } catch (...) {
        }
        Probe* own = count - 1 >= first ? &probes_[count - 1 - first] : nullptr;
        Publish([&] {
            for (std::size_t k = std::max(started, first); k + 1 < count; ++k) {
                probes_[k - first].done = true;
            }
        });
        if (own != nullptr) Run(*own);
        Work();
        for (std::thread& t : others) t.join();
    }

    // Hands the live exact finder at a probe's point to the probe and counts the probes that
    // are done; stops the workers when the fresh finders do not meet it, else moves on to the
    // next point.
    void Check(Probe& probe) {
        MatchFinder* copy = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (probe.ready) copy = probe.exact.get();
        }
        // The worker does not touch `exact` until the point is reached.
        if (copy != nullptr) copy->CopyFrom(*live_);
        Publish([&] {
            probe.reached = true;
            probe.copied = copy != nullptr;
        });
        CompareProbes();
        if (Hopeless()) {
            GoAlone();
            return;
        }
        live_limit_ = probe_ < probes_.size() ? probes_[probe_].at : bounds_[next_chunk_];
    }

    void CompareProbes() {
        const std::lock_guard lock(mutex_);
        for (Probe& p : probes_) {
            if (!p.done || p.compared) continue;
            p.compared = true;
            if (!p.answered) continue;
            if (p.met) {
                ++accepted_;
                met_ = true;
            } else {
                ++failures_;
                // The workers wait until the parse has seen more (see Enter).
                if (accepted_ == 0) paused_ = true;
            }
        }
    }

    // The jobs end (the workers go on with the blocks).
    void StopWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            paused_ = false;
        }
        changed_.notify_all();
    }

    // The fresh finders keep missing the exact one.
    bool Hopeless() const { return failures_ >= 2 && failures_ > 2 * accepted_; }

    void Run(Probe& probe) {
        bool answered = false;
        bool met = false;
        try {
            MatchFinder finder;
            finder.Start(source_.subspan(probe.at - kWarmUp));
            auto exact = std::make_unique<MatchFinder>();
            exact->CopyFrom(finder);  // its pages are touched here, not when the parse copies
            Publish([&] {
                probe.exact = std::move(exact);
                probe.ready = true;
            });
            finder.Skip(kWarmUp - 1);
            std::vector<std::uint32_t> state;
            const bool ok = finder.Describe(state);
            bool copied = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return probe.reached || stop_; });
                copied = probe.copied;
            }
            if (ok && copied) {
                std::vector<std::uint32_t> exact_state;
                answered = probe.exact->Describe(exact_state);
                met = answered && state == exact_state;
            }
        } catch (...) {  // out of memory: no answer
        }
        Publish([&] {
            probe.answered = answered;
            probe.met = met;
            probe.done = true;
        });
    }

    enum class Meeting { kMet, kMissed, kNotReady };

    // kMet when the exact finder's state before chunk job.first + i (the live finder's, or at
    // the end of the job used so far) is the job's there, and the job has recorded the chunk.
    // Until a chunk or a probe has met the exact finder, the parse does not wait for a worker
    // that has not yet described the start (kNotReady: the exact finder goes on through the
    // chunk). On an input where fresh finders never meet it such a wait is lost, and on a
    // busy machine a calling thread that sleeps even briefly can lose its processor for
    // milliseconds.
    Meeting Meets(Job& job, std::size_t i) {
        if (i >= kCheckedStarts) return Meeting::kMissed;
        if (accepted_ == 0 && !Holds([&] { return job.described > i || job.done; })) return Meeting::kNotReady;
        bool exact_ok = false;
        const std::vector<std::uint32_t>* exact = &exact_state_;
        if (live_ != nullptr) {
            exact_ok = live_->Describe(exact_state_);
        } else {
            Job& before = *current_;
            const std::size_t at_end = before.end - before.first;
            exact_ok = WaitFor(before, [&] { return before.described > at_end; }) &&
                       before.state_ok[at_end];
            exact = &before.states[at_end];
        }
        if (!WaitFor(job, [&] { return job.described > i; }) || !exact_ok || !job.state_ok[i] ||
            job.states[i] != *exact)
            return Meeting::kMissed;
        return WaitFor(job, [&] { return job.recorded > i; }) ? Meeting::kMet : Meeting::kMissed;
    }

    template <class Ready>
    bool Holds(Ready&& ready) {
        const std::lock_guard lock(mutex_);
        return ready();
    }

    void UseChunk(Job& job, std::size_t c) {
        current_ = &job;
        seg_ = job.found.get() + (bounds_[c] - bounds_[job.first]);
        seg_begin_ = bounds_[c];
        seg_size_ = bounds_[c + 1] - bounds_[c];
    }

    // Makes the finder of the job used so far, which stopped after its last recorded chunk,
    // the live one for chunk c. (Should it have stopped short of chunk c, the exact finder is
    // run again from the input's start.)
    void TakeFinder(std::size_t c) {
        Job& job = *current_;
        WaitFor(job, [] { return false; });  // until the worker has left it
        if (job.first + job.recorded == c) {
            live_ = job.finder.get();
        } else {
            own_.Start(source_);
            own_.Skip(bounds_[c] - 1);
            live_ = &own_;
        }
        at_ = bounds_[c] - 1;
    }

    void HandOver(LoneBlock&& block) {
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::make_unique<BlockTask>());
            tasks_.back()->block = std::move(block);
        }
        changed_.notify_all();
        AppendBlocks(false);
    }

    void Work() {
        for (;;) {
            if (stop_) break;
            const std::size_t j = next_job_.fetch_add(1);
            if (j >= jobs_.size()) break;
            Run(*jobs_[j]);
        }
        // Then the blocks, in the order they come.
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return closing_ || untaken_ < tasks_.size(); });
            if (untaken_ == tasks_.size()) return;
            BlockTask& task = *tasks_[untaken_++];
            task.taken = true;
            lock.unlock();
            bool failed = false;
            try {
                task.block.Code();
            } catch (...) {
                failed = true;
            }
            lock.lock();
            task.failed = failed;
            task.coded = true;
            changed_.notify_all();
        }
    }

    // Between two looks at the stop flags: a job waits while the workers are paused.
    bool Cancelled(const Job& job) {
        // Until a chunk or probe has met the exact finder, a worker that shares a processor
        // with the parse lets it go first.
        if (!met_) std::this_thread::yield();
        if (paused_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !paused_ || stop_; });
        }
        return stop_ || job.cancel;
    }

    template <class F>
    void Publish(F&& set) {
        {
            const std::lock_guard lock(mutex_);
            set();
        }
        changed_.notify_all();
    }

    void Run(Job& job) {
        const std::size_t chunks = job.end - job.first;
        bool started = false;
        try {
            job.finder = std::make_unique<MatchFinder>();
            job.found.reset(new std::uint32_t[bounds_[job.end] - bounds_[job.first]]);
            job.states.resize(chunks + 1);
            job.state_ok.assign(chunks + 1, 0);
            started = true;
        } catch (...) {  // out of memory: the job is left to the exact finder
        }
        if (started) {
            const std::size_t begin = bounds_[job.first];
            const std::size_t from = begin - kWarmUp;
            job.finder->Start(source_.subspan(from));
            for (std::size_t left = begin - 1 - from; left > 0 && !Cancelled(job);) {
                const std::size_t k = std::min(left, kStep);
                job.finder->Skip(k);
                left -= k;
            }
            const std::span<std::uint32_t> found(job.found.get(), bounds_[job.end] - bounds_[job.first]);
            for (std::size_t i = 0; i <= chunks && !Cancelled(job); ++i) {
                if (i < kCheckedStarts || (i == chunks && !job.last)) {
                    bool ok = false;
                    try {
                        ok = job.finder->Describe(job.states[i]);
                    } catch (...) {  // out of memory: this start cannot be checked
                    }
                    Publish([&] {
                        job.state_ok[i] = ok;
                        job.described = i + 1;
                    });
                }
                if (i == chunks) break;
                const std::size_t at = bounds_[job.first + i] - begin;
                const std::size_t size = bounds_[job.first + i + 1] - bounds_[job.first + i];
                for (std::size_t k = 0; k < size && !Cancelled(job); k += kStep) {
                    job.finder->Record(found.subspan(at + k, std::min(kStep, size - k)));
                }
                if (!Cancelled(job)) Publish([&] { job.recorded = i + 1; });
            }
        }
        Publish([&] { job.done = true; });
    }

    const std::span<const std::uint8_t> source_;
    MatchFinder& own_;
    std::vector<std::size_t> bounds_;  // chunk c holds positions bounds_[c] .. bounds_[c + 1] - 1
    std::vector<std::unique_ptr<Job>> jobs_;  // the workers' jobs, in input order
    std::vector<Probe> probes_;
    std::vector<std::size_t> job_of_;         // a chunk's job (chunks before the first: none)
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::size_t> next_job_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};  // set and cleared under the mutex
    std::atomic<bool> met_{false};     // a chunk or probe has met the exact finder
    std::vector<std::thread> threads_;
    BlockCoder& coder_;
    std::vector<std::unique_ptr<BlockTask>> tasks_;  // every block handed over, in order
    std::size_t untaken_ = 0;                         // the first task not taken
    bool closing_ = false;                            // no more blocks come
    std::size_t appended_ = 0;                        // blocks in the stream (the parse's)

    // The parse's side, on the calling thread only.
    const std::uint32_t* seg_ = nullptr;  // an accepted chunk's found words
    std::size_t seg_begin_ = 0;
    std::size_t seg_size_ = 0;
    std::size_t next_chunk_ = 0;   // the chunk after the one being read
    std::size_t probe_ = 0;        // the next probe to compare
    Job* current_ = nullptr;       // the job whose chunks the parse used last
    MatchFinder* live_ = nullptr;  // the exact finder when the parse reads it, after position at_
    std::size_t at_ = 0;
    std::size_t live_limit_ = 0;   // it serves positions below this
    std::vector<std::uint32_t> exact_state_;
    unsigned failures_ = 0;
    unsigned accepted_ = 0;
};

}  // namespace

void ParseAndCode(std::span<const std::uint8_t> source, BlockCoder& coder, unsigned threads,
                  MatchFinder& finder) {
    CoderSink sink(coder);
    const std::size_t n = source.size();
    if (threads <= 1 || n < 2 * kChunk + kWarmUp) {
        finder.Parse(source, sink);
        coder.Finish();
        return;
    }
    Speculation speculation(source, threads, finder, coder);
    // The loop of MatchFinder::Parse over found words.
    std::size_t a = 0;
    std::uint32_t current = speculation.Get(0);
    while (a < n && !sink.Stopped()) {
        // The rest on one finder, as Parse does.
        if (MatchFinder* alone = speculation.AloneFrom(a)) {
            alone->ParseRest(sink);
            break;
        }
        const std::uint32_t last = current;
        const std::uint32_t last_len = last >> 16;
        current = speculation.Get(a + 1);
        if ((current >> 16) > last_len || last_len < kMinMatch) {
            sink.Put(source[a], 0);
            ++a;
        } else {
            sink.Put(static_cast<std::uint16_t>(last_len + 256 - kMinMatch),
                     static_cast<std::uint16_t>(last & 0xFFFF));
            a += last_len;
            current = speculation.Get(a);
        }
    }
    coder.HandOverLast();
    speculation.Close();
    speculation.AppendBlocks(true);
    coder.Flush();
}

}  // namespace lzh
