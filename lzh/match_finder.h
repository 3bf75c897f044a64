// Front half of the LZH encoder: a one-step lazy LZ77 parse over an 8192-byte window whose
// longest matches (3 to 256 bytes) come from a suffix tree. Internal to lzh/; the state is the
// match finder object's, one parse at a time per object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lzh {

// Receives the parse's items: c 0..255 is a literal byte, c 256..509 a match of length c - 253
// whose distance value d (0..8191) is the distance minus one.
class ItemSink {
public:
    virtual void Put(std::uint16_t c, std::uint16_t d) = 0;
    // True when the parse is to stop (the block coder gave up).
    virtual bool Stopped() const = 0;

protected:
    ~ItemSink() = default;
};

class MatchFinder {
public:
    MatchFinder();
    ~MatchFinder();
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    // Parses `source` into `sink` until the input ends or the sink stops. The items depend on
    // the bytes of `source` alone, not on earlier calls.
    void Parse(std::span<const std::uint8_t> source, ItemSink& sink);

    // The parse's pieces, for the match finding on several threads (parallel_parse.cpp). A
    // "found" word is the longest match at one position: its length (0..256) << 16 | its
    // distance minus one (0..8191); the length is the finder's own, not cut at the input's end.

    // Resets the finder for `source` and inserts its first position.
    void Start(std::span<const std::uint8_t> source);
    // Makes this finder's state a copy of `other`'s: it goes on as `other` would.
    void CopyFrom(const MatchFinder& other);
    // Moves on `count` positions, inserting each.
    void Skip(std::size_t count);
    // Moves on out.size() positions and stores each one's found word.
    void Record(std::span<std::uint32_t> out);
    // The found word of the current position with the length cut at the input's end, as the
    // parse uses it.
    std::uint32_t Clamped();
    // Goes on with the parse from the current position, whose match Clamped has cut, up to the
    // input's end (or until the sink stops): the items Parse gives from there.
    void ParseRest(ItemSink& sink);
    // A description of the whole state that two finders share exactly when they go on to find
    // the same matches: text, position, match, input left, and the tree with its inner nodes
    // numbered in the order of a walk by first bytes (not by their slots) and the forwarding of
    // replaced leaves. False, with `out` unusable, when the state holds something the
    // description cannot put in a canonical form; such a state is never taken as equal.
    bool Describe(std::vector<std::uint32_t>& out) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace lzh
