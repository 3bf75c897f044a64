// Suffix-tree match finder and lazy parse of the LZH encoder. All storage is fixed-size, in
// the match finder object; a parse allocates nothing.
//
// Tree nodes are 16-bit numbers: 0 is "none"; 1..8191 are inner nodes, taken from a free list;
// 8192 + c is the root for strings that begin with byte c; 8192..16383 are also the leaves, one
// per text position (a root uses only the per-node arrays, a leaf only the link arrays). No
// node has two children whose edges start with the same byte, so the child of q for byte c is
// found through a hash of (q, c): each head of a wide table starts a doubly linked list of the
// nodes whose (parent, first byte) hash there, and each node keeps its (parent, first byte) key
// to be told apart from the others in its list. A node's position is the latest text position
// that passed through it; the top bit marks a node whose parent has not yet been told.
#include "lzh/match_finder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lzh/lzh_format.h"

namespace lzh {
namespace {

constexpr std::uint32_t kDic = kWindowSize;                    // 8192
constexpr std::uint32_t kTextSize = 2 * kDic + kMaxMatch;      // window, window, look-ahead
constexpr std::uint32_t kNodes = kDic + 256;                   // inner nodes and roots
constexpr std::uint32_t kLinks = 2 * kDic;                     // everything up to the last leaf
constexpr std::uint32_t kHashBase = 2 * kDic;                  // first child-list head
constexpr unsigned kHeadBits = 16;                             // 32768 heads for <= 16383 edges
constexpr std::uint32_t kNextSize = kHashBase + (1u << kHeadBits);

constexpr std::uint16_t kNil = 0;
constexpr std::uint16_t kPending = 0x8000;

}  // namespace

struct MatchFinder::State {
    std::array<std::uint8_t, kTextSize> text;
    std::array<std::uint8_t, kNodes> level;
    std::array<std::uint8_t, kNodes> child_count;
    std::array<std::uint16_t, kNodes> position;
    std::array<std::uint16_t, kLinks> parent;
    std::array<std::uint32_t, kLinks> key;  // parent << 8 | first byte of the edge into a node
    std::array<std::uint32_t, kLinks> prev;
    std::array<std::uint16_t, kNextSize> next;
    std::uint16_t first_free;

    std::uint32_t pos;          // kDic .. 2 * kDic - 1: the string being inserted
    std::int32_t remainder;     // input bytes at and after pos
    std::int32_t match_len;
    std::int32_t match_pos;     // 0 .. 2 * kDic - 1, below pos

    std::span<const std::uint8_t> input;
    std::size_t input_pos;
};

namespace {

using State = MatchFinder::State;

std::uint32_t ReadInput(State& s, std::uint8_t* to, std::uint32_t max) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(max, s.input.size() - s.input_pos));
    if (n > 0) std::memcpy(to, s.input.data() + s.input_pos, n);
    s.input_pos += n;
    return n;
}

std::uint32_t Key(std::uint32_t q, std::uint8_t c) { return q << 8 | c; }

// The list head for key k (multiplicative hash, top bits).
std::uint32_t Head(std::uint32_t k) { return kHashBase + ((k * 0x9E3779B1u) >> (32 - kHeadBits)); }

void InitTree(State& s) {
    for (std::uint32_t i = kDic; i < kNodes; ++i) {
        s.level[i] = 1;
        s.position[i] = kNil;
    }
    std::fill(s.parent.begin() + kDic, s.parent.end(), kNil);
    for (std::uint32_t i = 1; i < kDic - 1; ++i) s.next[i] = static_cast<std::uint16_t>(i + 1);
    s.next[kDic - 1] = kNil;
    s.first_free = 1;
    std::fill(s.next.begin() + kHashBase, s.next.end(), kNil);
}

// The child of q whose edge starts with byte c, or kNil.
std::uint16_t Child(State& s, std::uint16_t q, std::uint8_t c) {
    const std::uint32_t k = Key(q, c);
    std::uint16_t r = s.next[Head(k)];
    s.key[kNil] = k;  // sentinel: the list ends in node 0
    while (s.key[r] != k) r = s.next[r];
    return r;
}

void MakeChild(State& s, std::uint16_t q, std::uint8_t c, std::uint16_t r) {
    const std::uint32_t k = Key(q, c);
    const std::uint32_t h = Head(k);
    s.key[r] = k;
    const std::uint16_t t = s.next[h];
    s.next[h] = r;
    s.next[r] = t;
    s.prev[t] = r;
    s.prev[r] = h;
    s.parent[r] = q;
    ++s.child_count[q];
}

// Puts node `to` in the place of node `from` in from's child list.
void TakePlace(State& s, std::uint16_t from, std::uint16_t to) {
    s.key[to] = s.key[from];
    const std::uint32_t before = s.prev[from];
    s.prev[to] = before;
    s.next[before] = to;
    const std::uint16_t after = s.next[from];
    s.next[to] = after;
    s.prev[after] = to;
}

void Unlink(State& s, std::uint16_t r) {
    const std::uint32_t before = s.prev[r];
    const std::uint16_t after = s.next[r];
    s.next[before] = after;
    s.prev[after] = before;
}

// Splits the edge into r at the current match length with a new inner node.
void Split(State& s, std::uint16_t r) {
    const std::uint16_t n = s.first_free;
    s.first_free = s.next[n];
    s.child_count[n] = 0;
    TakePlace(s, r, n);
    s.parent[n] = s.parent[r];
    s.level[n] = static_cast<std::uint8_t>(s.match_len);
    s.position[n] = static_cast<std::uint16_t>(s.pos);
    MakeChild(s, n, s.text[s.match_pos + s.match_len], r);
    MakeChild(s, n, s.text[s.pos + s.match_len], static_cast<std::uint16_t>(s.pos));
}

// Inserts the string at pos and leaves its longest match in match_len / match_pos.
void InsertNode(State& s) {
    const auto p = static_cast<std::uint16_t>(s.pos);
    std::uint16_t q = kNil;
    std::uint16_t r = kNil;
    bool from_root = true;

    if (s.match_len >= 4) {
        // The previous string matched at least 4 bytes, so this one matches at least one byte
        // less along the path of match_pos + 1: start from there instead of from the root.
        --s.match_len;
        r = static_cast<std::uint16_t>((s.match_pos + 1) | kDic);
        // A leaf replaced by a 256-byte match forwards to its successor through next.
        while (r != kNil && s.parent[r] == kNil) r = s.next[r];
        if (r != kNil) {  // else the path is gone: look the string up from its root
            from_root = false;
            q = s.parent[r];
            while (s.level[q] >= s.match_len) {
                r = q;
                q = s.parent[q];
            }
            std::uint16_t t = q;
            while (s.position[t] & kPending) {
                s.position[t] = p;
                t = s.parent[t];
            }
            if (t < kDic) s.position[t] = static_cast<std::uint16_t>(p | kPending);
        }
    }
    if (from_root) {
        q = static_cast<std::uint16_t>(s.text[p] + kDic);
        const std::uint8_t c = s.text[p + 1];
        r = Child(s, q, c);
        if (r == kNil) {
            MakeChild(s, q, c, p);
            s.match_len = 1;
            return;
        }
        s.match_len = 2;
    }

    for (;;) {
        std::int32_t limit;
        if (r >= kDic) {
            limit = static_cast<std::int32_t>(kMaxMatch);
            s.match_pos = r;
        } else {
            limit = s.level[r];
            s.match_pos = s.position[r] & ~kPending;
        }
        if (s.match_pos >= static_cast<std::int32_t>(p)) s.match_pos -= kDic;
        const std::uint8_t* a = &s.text[p + s.match_len];
        const std::uint8_t* b = &s.text[s.match_pos + s.match_len];
        while (s.match_len < limit) {
            if (*a != *b) {
                Split(s, r);
                return;
            }
            ++s.match_len;
            ++a;
            ++b;
        }
        if (s.match_len >= static_cast<std::int32_t>(kMaxMatch)) break;
        s.position[r] = p;
        q = r;
        r = Child(s, q, *a);
        if (r == kNil) {
            MakeChild(s, q, *a, p);
            return;
        }
        ++s.match_len;
    }

    // A 256-byte match: the new leaf takes the old one's place, and the old one forwards to it.
    TakePlace(s, r, p);
    s.parent[p] = q;
    s.parent[r] = kNil;
    s.next[r] = p;
}

// Removes the leaf of the string that leaves the window (the one at pos, a window ago), and
// its parent when that is left with one child.
void DeleteNode(State& s) {
    const auto p = static_cast<std::uint16_t>(s.pos);
    if (s.parent[p] == kNil) return;
    Unlink(s, p);
    const std::uint16_t r = s.parent[p];
    s.parent[p] = kNil;
    if (r >= kDic || --s.child_count[r] > 1) return;

    // Hand r's position up to the ancestors still waiting for it.
    std::uint16_t t = s.position[r] & ~kPending;
    if (t >= p) t = static_cast<std::uint16_t>(t - kDic);
    std::uint16_t best = t;
    std::uint16_t q = s.parent[r];
    std::uint16_t u = 0;
    while ((u = s.position[q]) & kPending) {
        u &= ~kPending;
        if (u >= p) u = static_cast<std::uint16_t>(u - kDic);
        best = std::max(best, u);
        s.position[q] = static_cast<std::uint16_t>(best | kDic);
        q = s.parent[q];
    }
    if (q < kDic) {
        if (u >= p) u = static_cast<std::uint16_t>(u - kDic);
        best = std::max(best, u);
        s.position[q] = static_cast<std::uint16_t>(best | kDic | kPending);
    }

    // Replace r by its remaining child and free it.
    const std::uint16_t c = Child(s, r, s.text[t + s.level[r]]);
    Unlink(s, c);
    TakePlace(s, r, c);
    s.parent[c] = s.parent[r];
    s.parent[r] = kNil;
    s.next[r] = s.first_free;
    s.first_free = r;
}

// Moves to the next position, sliding the text by a window when its end is reached.
void Advance(State& s) {
    --s.remainder;
    if (++s.pos == 2 * kDic) {
        std::memmove(&s.text[0], &s.text[kDic], kDic + kMaxMatch);
        s.remainder += static_cast<std::int32_t>(ReadInput(s, &s.text[kDic + kMaxMatch], kDic));
        s.pos = kDic;
    }
    // The next position's root list and leaf are wanted soon: start loading them now.
    const std::uint32_t n = s.pos + 1 < 2 * kDic ? s.pos + 1 : s.pos;
    __builtin_prefetch(&s.next[Head(Key(s.text[n] + kDic, s.text[n + 1]))]);
    __builtin_prefetch(&s.parent[n]);
    DeleteNode(s);
    InsertNode(s);
}

void ClampMatch(State& s) {
    if (s.match_len > s.remainder) s.match_len = s.remainder;
}

void StartParse(State& s, std::span<const std::uint8_t> source) {
    InitTree(s);
    // Bytes past the input's end take part in the tree's comparisons; clearing the text makes
    // them zeros instead of what an earlier call left, so the items depend on the input alone.
    s.text.fill(0);
    s.input = source;
    s.input_pos = 0;
    s.remainder = static_cast<std::int32_t>(ReadInput(s, &s.text[kDic], kDic + kMaxMatch));
    s.match_len = 0;
    s.match_pos = 0;
    s.pos = kDic;
    InsertNode(s);
}

std::uint32_t Found(const State& s) {
    const auto d = static_cast<std::int32_t>(s.pos) - s.match_pos - 1;
    return static_cast<std::uint32_t>(s.match_len) << 16 |
           static_cast<std::uint32_t>(d & static_cast<std::int32_t>(kDic - 1));
}

}  // namespace

MatchFinder::MatchFinder() : state_(new State) {}  // no zero fill: every parse resets it
MatchFinder::~MatchFinder() = default;

void MatchFinder::Start(std::span<const std::uint8_t> source) { StartParse(*state_, source); }

void MatchFinder::CopyFrom(const MatchFinder& other) { *state_ = *other.state_; }

void MatchFinder::Skip(std::size_t count) {
    State& s = *state_;
    for (; count > 0; --count) Advance(s);
}

void MatchFinder::Record(std::span<std::uint32_t> out) {
    State& s = *state_;
    for (std::uint32_t& found : out) {
        Advance(s);
        found = Found(s);
    }
}

std::uint32_t MatchFinder::Clamped() {
    ClampMatch(*state_);
    return Found(*state_);
}

bool MatchFinder::Describe(std::vector<std::uint32_t>& out) const {
    const State& s = *state_;
    out.clear();
    out.push_back(s.pos);
    out.push_back(static_cast<std::uint32_t>(s.remainder));
    out.push_back(static_cast<std::uint32_t>(s.match_len));
    out.push_back(static_cast<std::uint32_t>(s.match_pos));
    out.push_back(static_cast<std::uint32_t>(s.input.size() - s.input_pos));
    const std::size_t text_at = out.size();
    out.resize(text_at + (kTextSize + 3) / 4, 0);
    std::memcpy(out.data() + text_at, s.text.data(), kTextSize);

    // Every node but the roots is in exactly one child list, under its (parent, first byte).
    std::vector<std::uint16_t> nodes;
    nodes.reserve(kLinks);
    for (std::uint32_t h = kHashBase; h < kNextSize; ++h) {
        for (std::uint16_t r = s.next[h]; r != kNil; r = s.next[r]) {
            if (nodes.size() == kLinks || r >= kLinks) return false;
            if (s.key[r] >> 8 != s.parent[r] || s.parent[r] == kNil || s.parent[r] >= kNodes) return false;
            nodes.push_back(r);
        }
    }
    // Children grouped by parent, each group in the order of its first bytes: the nodes sorted
    // by first byte, then (stably) by parent, both by counting.
    std::array<std::uint32_t, 257> by_byte{};
    for (const std::uint16_t r : nodes) ++by_byte[(s.key[r] & 0xFF) + 1];
    for (std::uint32_t b = 0; b < 256; ++b) by_byte[b + 1] += by_byte[b];
    std::vector<std::uint16_t> by_first(nodes.size());
    for (const std::uint16_t r : nodes) by_first[by_byte[s.key[r] & 0xFF]++] = r;
    std::vector<std::uint32_t> first(kNodes + 1, 0);
    for (const std::uint16_t r : nodes) ++first[s.parent[r] + 1u];
    for (std::uint32_t q = 0; q < kNodes; ++q) first[q + 1] += first[q];
    std::vector<std::uint16_t> children(nodes.size());
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const std::uint16_t r : by_first) children[fill[s.parent[r]]++] = r;
    }
    for (std::uint32_t q = 0; q < kNodes; ++q) {
        for (std::uint32_t i = first[q]; i + 1 < first[q + 1]; ++i) {
            if ((s.key[children[i]] & 0xFF) == (s.key[children[i + 1]] & 0xFF)) return false;
        }
    }
    out.reserve(out.size() + 2 * 256 + 2 * nodes.size() + kDic);
    // A walk from each root, children by first byte: inner nodes are told by the order they
    // are reached in, leaves by their slots (text positions).
    std::size_t reached = 0;
    std::vector<std::uint16_t> stack;
    for (std::uint32_t c = 0; c < 256; ++c) {
        const auto root = static_cast<std::uint16_t>(kDic + c);
        out.push_back(s.position[root]);
        out.push_back(first[root + 1] - first[root]);
        stack.assign(children.begin() + first[root], children.begin() + first[root + 1]);
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            const std::uint16_t r = stack.back();
            stack.pop_back();
            ++reached;
            const std::uint32_t byte = s.key[r] & 0xFF;
            if (r >= kDic) {
                out.push_back(1u << 31 | byte << 16 | r);
                continue;
            }
            const std::uint32_t count = first[r + 1] - first[r];
            if (count != s.child_count[r]) return false;
            out.push_back(byte << 16 | count);
            out.push_back(std::uint32_t{s.level[r]} << 16 | s.position[r]);
            for (std::uint32_t i = first[r + 1]; i > first[r]; --i) stack.push_back(children[i - 1]);
        }
    }
    if (reached != nodes.size()) return false;  // a node hangs from one outside the tree
    // Leaves out of the tree: replaced by a 256-byte match, they forward to a later leaf.
    for (std::uint32_t r = kDic; r < kLinks; ++r) {
        if (s.parent[r] != kNil) continue;
        if (s.next[r] < kDic) return false;
        out.push_back(r << 16 | s.next[r]);
    }
    return true;
}

void MatchFinder::Parse(std::span<const std::uint8_t> source, ItemSink& sink) {
    State& s = *state_;
    StartParse(s, source);
    ClampMatch(s);
    ParseRest(sink);
}

void MatchFinder::ParseRest(ItemSink& sink) {
    State& s = *state_;
    while (s.remainder > 0 && !sink.Stopped()) {
        std::int32_t last_len = s.match_len;
        const std::int32_t last_pos = s.match_pos;
        Advance(s);
        ClampMatch(s);
        if (s.match_len > last_len || last_len < static_cast<std::int32_t>(kMinMatch)) {
            sink.Put(s.text[s.pos - 1], 0);
        } else {
            // pos is one past the match's start; a slide in between changes both by a window.
            const auto d = static_cast<std::int32_t>(s.pos) - last_pos - 2;
            sink.Put(static_cast<std::uint16_t>(last_len + 256 - kMinMatch),
                     static_cast<std::uint16_t>(d & static_cast<std::int32_t>(kDic - 1)));
            while (--last_len > 0) Advance(s);
            ClampMatch(s);
        }
    }
}

}  // namespace lzh
