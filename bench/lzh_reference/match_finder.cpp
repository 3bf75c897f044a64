// Suffix-tree match finder and lazy parse of the LZH encoder. All storage is fixed-size module
// state; nothing is allocated.
//
// Tree nodes are 16-bit numbers: 0 is "none"; 1..8191 are inner nodes, taken from a free list;
// 8192 + c is the root for strings that begin with byte c; 8192..16383 are also the leaves, one
// per text position (a root uses only the per-node arrays, a leaf only the link arrays). The
// children of a node are kept in hash lists headed at next[q + 16 * c + 16384], shared by
// several parents, so a lookup checks parent. A node's position is the latest text position
// that passed through it; the top bit marks a node whose parent has not yet been told.
#include "bench/lzh_reference/match_finder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bench/lzh_reference/lzh_format.h"

namespace lzh_ref {
namespace {

constexpr std::uint32_t kDic = kWindowSize;                    // 8192
constexpr std::uint32_t kTextSize = 2 * kDic + kMaxMatch;      // window, window, look-ahead
constexpr std::uint32_t kNodes = kDic + 256;                   // inner nodes and roots
constexpr std::uint32_t kLinks = 2 * kDic;                     // everything up to the last leaf
constexpr std::uint32_t kHashBase = 2 * kDic;                  // first child-list head
constexpr std::uint32_t kNextSize = kHashBase + kNodes + 16 * 255;  // 28912
constexpr std::uint16_t kNil = 0;
constexpr std::uint16_t kPending = 0x8000;

struct MatchFinderState {
    std::array<std::uint8_t, kTextSize> text;
    std::array<std::uint8_t, kNodes> level;
    std::array<std::uint8_t, kNodes> child_count;
    std::array<std::uint16_t, kNodes> position;
    std::array<std::uint16_t, kLinks> parent;
    std::array<std::uint16_t, kLinks> prev;
    std::array<std::uint16_t, kNextSize> next;
    std::uint16_t first_free;

    std::uint32_t pos;          // kDic .. 2 * kDic - 1: the string being inserted
    std::int32_t remainder;     // input bytes at and after pos
    std::int32_t match_len;
    std::int32_t match_pos;     // 0 .. 2 * kDic - 1, below pos

    std::span<const std::uint8_t> input;
    std::size_t input_pos;
};

MatchFinderState g_mf;

std::uint32_t ReadInput(std::uint8_t* to, std::uint32_t max) {
    auto& s = g_mf;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(max, s.input.size() - s.input_pos));
    if (n > 0) std::memcpy(to, s.input.data() + s.input_pos, n);
    s.input_pos += n;
    return n;
}

std::uint32_t Hash(std::uint32_t q, std::uint8_t c) { return q + (std::uint32_t{c} << 4) + kHashBase; }

void InitTree() {
    auto& s = g_mf;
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
std::uint16_t Child(std::uint16_t q, std::uint8_t c) {
    auto& s = g_mf;
    std::uint16_t r = s.next[Hash(q, c)];
    s.parent[kNil] = q;  // sentinel: the list ends in node 0
    while (s.parent[r] != q) r = s.next[r];
    return r;
}

void MakeChild(std::uint16_t q, std::uint8_t c, std::uint16_t r) {
    auto& s = g_mf;
    const auto h = static_cast<std::uint16_t>(Hash(q, c));
    const std::uint16_t t = s.next[h];
    s.next[h] = r;
    s.next[r] = t;
    s.prev[t] = r;
    s.prev[r] = h;
    s.parent[r] = q;
    ++s.child_count[q];
}

// Puts node `to` in the place of node `from` in from's child list.
void TakePlace(std::uint16_t from, std::uint16_t to) {
    auto& s = g_mf;
    const std::uint16_t before = s.prev[from];
    s.prev[to] = before;
    s.next[before] = to;
    const std::uint16_t after = s.next[from];
    s.next[to] = after;
    s.prev[after] = to;
}

void Unlink(std::uint16_t r) {
    auto& s = g_mf;
    const std::uint16_t before = s.prev[r];
    const std::uint16_t after = s.next[r];
    s.next[before] = after;
    s.prev[after] = before;
}

// Splits the edge into r at the current match length with a new inner node.
void Split(std::uint16_t r) {
    auto& s = g_mf;
    const std::uint16_t n = s.first_free;
    s.first_free = s.next[n];
    s.child_count[n] = 0;
    TakePlace(r, n);
    s.parent[n] = s.parent[r];
    s.level[n] = static_cast<std::uint8_t>(s.match_len);
    s.position[n] = static_cast<std::uint16_t>(s.pos);
    MakeChild(n, s.text[s.match_pos + s.match_len], r);
    MakeChild(n, s.text[s.pos + s.match_len], static_cast<std::uint16_t>(s.pos));
}

// Inserts the string at pos and leaves its longest match in match_len / match_pos.
void InsertNode() {
    auto& s = g_mf;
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
        r = Child(q, c);
        if (r == kNil) {
            MakeChild(q, c, p);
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
                Split(r);
                return;
            }
            ++s.match_len;
            ++a;
            ++b;
        }
        if (s.match_len >= static_cast<std::int32_t>(kMaxMatch)) break;
        s.position[r] = p;
        q = r;
        r = Child(q, *a);
        if (r == kNil) {
            MakeChild(q, *a, p);
            return;
        }
        ++s.match_len;
    }

    // A 256-byte match: the new leaf takes the old one's place, and the old one forwards to it.
    TakePlace(r, p);
    s.parent[p] = q;
    s.parent[r] = kNil;
    s.next[r] = p;
}

// Removes the leaf of the string that leaves the window (the one at pos, a window ago), and
// its parent when that is left with one child.
void DeleteNode() {
    auto& s = g_mf;
    const auto p = static_cast<std::uint16_t>(s.pos);
    if (s.parent[p] == kNil) return;
    Unlink(p);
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
    const std::uint16_t c = Child(r, s.text[t + s.level[r]]);
    Unlink(c);
    TakePlace(r, c);
    s.parent[c] = s.parent[r];
    s.parent[r] = kNil;
    s.next[r] = s.first_free;
    s.first_free = r;
}

// Moves to the next position, sliding the text by a window when its end is reached.
void Advance() {
    auto& s = g_mf;
    --s.remainder;
    if (++s.pos == 2 * kDic) {
        std::memmove(&s.text[0], &s.text[kDic], kDic + kMaxMatch);
        s.remainder += static_cast<std::int32_t>(ReadInput(&s.text[kDic + kMaxMatch], kDic));
        s.pos = kDic;
    }
    DeleteNode();
    InsertNode();
}

void ClampMatch() {
    auto& s = g_mf;
    if (s.match_len > s.remainder) s.match_len = s.remainder;
}

}  // namespace

void LzhParse(std::span<const std::uint8_t> source, ItemSink& sink) {
    auto& s = g_mf;
    InitTree();
    // Bytes past the input's end take part in the tree's comparisons; clearing the text makes
    // them zeros instead of what an earlier call left, so the items depend on the input alone.
    s.text.fill(0);
    s.input = source;
    s.input_pos = 0;
    s.remainder = static_cast<std::int32_t>(ReadInput(&s.text[kDic], kDic + kMaxMatch));
    s.match_len = 0;
    s.match_pos = 0;
    s.pos = kDic;
    InsertNode();
    ClampMatch();

    while (s.remainder > 0 && !sink.Stopped()) {
        std::int32_t last_len = s.match_len;
        const std::int32_t last_pos = s.match_pos;
        Advance();
        ClampMatch();
        if (s.match_len > last_len || last_len < static_cast<std::int32_t>(kMinMatch)) {
            sink.Put(s.text[s.pos - 1], 0);
        } else {
            // pos is one past the match's start; a slide in between changes both by a window.
            const auto d = static_cast<std::int32_t>(s.pos) - last_pos - 2;
            sink.Put(static_cast<std::uint16_t>(last_len + 256 - kMinMatch),
                     static_cast<std::uint16_t>(d & static_cast<std::int32_t>(kDic - 1)));
            while (--last_len > 0) Advance();
            ClampMatch();
        }
    }
}

}  // namespace lzh_ref
