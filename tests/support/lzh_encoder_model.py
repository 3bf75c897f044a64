"""A model of the LZH encoder, written from the stream format and the encoder's rules alone.

It shares no code with lzh/ and exists to produce the exact streams that the encoder's tests
expect: an 8-byte header (total size, expanded size, both little-endian 32-bit), the -lh5- bit
stream and one trailing zero byte. The parse is a one-step lazy LZ77 parse over an 8192-byte
window whose matches come from a suffix tree; the block coder sends Huffman-coded blocks of up to
16360 buffered bytes and gives up as soon as the stream would grow beyond the input.

Python 3 standard library only. Usage as a program: lzh_encoder_model.py IN OUT
"""

import sys

WINDOW = 8192
MAX_MATCH = 256
THRESHOLD = 3
NC = 510
NP = 14
NT = 19
PERC = 0x8000
BUF_SIZE = 16384


class _Bits:
    """MSB-first bit writer that refuses to write a byte beyond `limit`."""

    def __init__(self, limit):
        self.out = bytearray()
        self.limit = limit
        self.acc = 0
        self.nbits = 0
        self.gave_up = False

    def put(self, n, x):
        if n == 0:
            return
        self.acc = (self.acc << n) | (x & ((1 << n) - 1))
        self.nbits += n
        while self.nbits >= 8:
            self.nbits -= 8
            byte = (self.acc >> self.nbits) & 0xFF
            if len(self.out) < self.limit:
                self.out.append(byte)
            else:
                self.gave_up = True
        self.acc &= (1 << self.nbits) - 1


def make_tree(n, freq, left, right):
    """Builds a Huffman code for symbols 0..n-1 of `freq` (extended with node frequencies).

    Returns (root, lengths, codes). With fewer than two used symbols the root is the single
    symbol (or 0) and every length is 0.
    """
    lengths = [0] * n
    codes = [0] * n
    heap = [0] * (n + 1)
    size = 0
    for i in range(n):
        if freq[i]:
            size += 1
            heap[size] = i
    if size < 2:
        return heap[1], lengths, codes

    def down(i):
        k = heap[i]
        while 2 * i <= size:
            j = 2 * i
            if j < size and freq[heap[j]] > freq[heap[j + 1]]:
                j += 1
            if freq[k] <= freq[heap[j]]:
                break
            heap[i] = heap[j]
            i = j
        heap[i] = k

    for i in range(size // 2, 0, -1):
        down(i)
    order = []
    avail = n
    while True:
        i = heap[1]
        if i < n:
            order.append(i)
        heap[1] = heap[size]
        size -= 1
        down(1)
        j = heap[1]
        if j < n:
            order.append(j)
        k = avail
        avail += 1
        freq[k] = (freq[i] + freq[j]) & 0xFFFF
        heap[1] = k
        down(1)
        left[k] = i
        right[k] = j
        if size <= 1:
            break
    root = k

    count = [0] * 17
    stack = [(root, 0)]
    while stack:
        node, depth = stack.pop()
        if node < n:
            count[min(depth, 16)] += 1
        else:
            stack.append((right[node], depth + 1))
            stack.append((left[node], depth + 1))
    total = sum(count[i] << (16 - i) for i in range(1, 17))
    while total != 1 << 16:
        count[16] -= 1
        for i in range(15, 0, -1):
            if count[i]:
                count[i] -= 1
                count[i + 1] += 2
                break
        total -= 1
    pos = 0
    for i in range(16, 0, -1):
        for _ in range(count[i]):
            lengths[order[pos]] = i
            pos += 1

    start = [0] * 18
    for i in range(1, 17):
        start[i + 1] = (start[i] + count[i]) << 1
    for i in range(n):
        if lengths[i]:
            codes[i] = start[lengths[i]]
            start[lengths[i]] += 1
    return root, lengths, codes


class _BlockCoder:
    def __init__(self, limit):
        self.bits = _Bits(limit)
        self.buf = bytearray(BUF_SIZE)
        self.pos = 0
        self.mask = 0
        self.flag_at = 0
        self.c_freq = [0] * (2 * NC - 1)
        self.p_freq = [0] * (2 * NP - 1)
        self.left = [0] * (2 * NC - 1)
        self.right = [0] * (2 * NC - 1)

    @property
    def gave_up(self):
        return self.bits.gave_up

    def put(self, c, d=0):
        self.mask >>= 1
        if self.mask == 0:
            self.mask = 0x80
            if self.pos >= BUF_SIZE - 24:
                self._send()
                if self.gave_up:
                    return
                self.pos = 0
            self.flag_at = self.pos
            self.buf[self.pos] = 0
            self.pos += 1
        self.buf[self.pos] = c & 0xFF
        self.pos += 1
        self.c_freq[c] += 1
        if c >= 256:
            self.buf[self.flag_at] |= self.mask
            self.buf[self.pos] = (d >> 8) & 0xFF
            self.buf[self.pos + 1] = d & 0xFF
            self.pos += 2
            self.p_freq[d.bit_length()] += 1

    def finish(self):
        if not self.gave_up:
            self._send()
            self.bits.put(7, 0)

    def _c_runs(self, c_len):
        """The C lengths as (T symbol, extra bit count, extra value) in sending order."""
        n = NC
        while n > 0 and c_len[n - 1] == 0:
            n -= 1
        out = []
        i = 0
        while i < n:
            k = c_len[i]
            i += 1
            if k == 0:
                r = 1
                while i < n and c_len[i] == 0:
                    i += 1
                    r += 1
                if r <= 2:
                    out.extend([(0, 0, 0)] * r)
                elif r <= 18:
                    out.append((1, 4, r - 3))
                elif r == 19:
                    out.append((0, 0, 0))
                    out.append((1, 4, 15))
                else:
                    out.append((2, 9, r - 20))
            else:
                out.append((k + 2, 0, 0))
        return n, out

    def _write_pt_len(self, lengths, n, width, special):
        while n > 0 and lengths[n - 1] == 0:
            n -= 1
        self.bits.put(width, n)
        i = 0
        while i < n:
            k = lengths[i]
            i += 1
            if k <= 6:
                self.bits.put(3, k)
            else:
                self.bits.put(k - 3, (1 << (k - 3)) - 2)
            if i == special:
                while i < 6 and lengths[i] == 0:
                    i += 1
                self.bits.put(2, (i - 3) & 3)

    def _send(self):
        put = self.bits.put
        c_freq = self.c_freq
        root, c_len, c_code = make_tree(NC, c_freq, self.left, self.right)
        size = c_freq[root]
        put(16, size)
        if root >= NC:
            m, runs = self._c_runs(c_len)
            t_freq = [0] * (2 * NT - 1)
            for sym, _, _ in runs:
                t_freq[sym] += 1
            t_root, t_len, t_code = make_tree(NT, t_freq, self.left, self.right)
            if t_root >= NT:
                self._write_pt_len(t_len, NT, 5, 3)
            else:
                put(5, 0)
                put(5, t_root)
            put(9, m)
            for sym, nx, x in runs:
                put(t_len[sym], t_code[sym])
                put(nx, x)
        else:
            put(5, 0)
            put(5, 0)
            put(9, 0)
            put(9, root)
        p_root, p_len, p_code = make_tree(NP, self.p_freq, self.left, self.right)
        if p_root >= NP:
            self._write_pt_len(p_len, NP, 4, -1)
        else:
            put(4, 0)
            put(4, p_root)
        buf = self.buf
        pos = 0
        flags = 0
        for i in range(size):
            if i % 8 == 0:
                flags = buf[pos]
                pos += 1
            else:
                flags = (flags << 1) & 0xFF
            if flags & 0x80:
                c = buf[pos] + 256
                d = (buf[pos + 1] << 8) | buf[pos + 2]
                pos += 3
                put(c_len[c], c_code[c])
                k = d.bit_length()
                put(p_len[k], p_code[k])
                if k > 1:
                    put(k - 1, d)
            else:
                c = buf[pos]
                pos += 1
                put(c_len[c], c_code[c])
            if self.gave_up:
                return
        for i in range(NC):
            c_freq[i] = 0
        for i in range(NP):
            self.p_freq[i] = 0


class _Parser:
    """Suffix-tree match finder and one-step lazy parse feeding a block coder."""

    def __init__(self, data, coder):
        self.data = data
        self.read_at = 0
        self.coder = coder
        self.text = bytearray(2 * WINDOW + MAX_MATCH)
        self.level = [0] * (WINDOW + 256)
        self.child_count = [0] * (WINDOW + 256)
        self.position = [0] * (WINDOW + 256)
        self.parent = [0] * (2 * WINDOW)
        self.prev = [0] * (2 * WINDOW + 16 * 256 + WINDOW + 256)
        self.next = [0] * (WINDOW + 256 + 16 * 255 + 2 * WINDOW)
        for i in range(WINDOW, WINDOW + 256):
            self.level[i] = 1
        for i in range(1, WINDOW - 1):
            self.next[i] = i + 1
        self.next[WINDOW - 1] = 0
        self.free = 1
        self.pos = 0
        self.remainder = 0
        self.match_len = 0
        self.match_pos = 0

    def _read(self, at, n):
        chunk = self.data[self.read_at:self.read_at + n]
        self.read_at += len(chunk)
        self.text[at:at + len(chunk)] = chunk
        return len(chunk)

    # -- child lists --
    @staticmethod
    def _hash(q, c):
        return q + 16 * c + 2 * WINDOW

    def _child(self, q, c):
        nxt = self.next
        parent = self.parent
        r = nxt[self._hash(q, c)]
        parent[0] = q
        while parent[r] != q:
            r = nxt[r]
        return r

    def _make_child(self, q, c, r):
        nxt = self.next
        prev = self.prev
        h = self._hash(q, c)
        t = nxt[h]
        nxt[h] = r
        nxt[r] = t
        prev[t] = r
        prev[r] = h
        self.parent[r] = q
        self.child_count[q] += 1

    def _take_place(self, old, new):
        """`new` takes the place of `old` in its child list."""
        nxt = self.next
        prev = self.prev
        t = prev[old]
        prev[new] = t
        nxt[t] = new
        t = nxt[old]
        nxt[new] = t
        prev[t] = new

    def _split(self, old):
        new = self.free
        self.free = self.next[new]
        self.child_count[new] = 0
        self._take_place(old, new)
        self.parent[new] = self.parent[old]
        self.level[new] = self.match_len
        self.position[new] = self.pos
        text = self.text
        self._make_child(new, text[self.match_pos + self.match_len], old)
        self._make_child(new, text[self.pos + self.match_len], self.pos)

    def _insert(self):
        text = self.text
        parent = self.parent
        level = self.level
        position = self.position
        p = self.pos
        if self.match_len >= 4:
            self.match_len -= 1
            r = (self.match_pos + 1) | WINDOW
            while parent[r] == 0:
                r = self.next[r]
            q = parent[r]
            while level[q] >= self.match_len:
                r = q
                q = parent[q]
            t = q
            while position[t] & PERC:
                position[t] = p
                t = parent[t]
            if t < WINDOW:
                position[t] = p | PERC
        else:
            q = WINDOW + text[p]
            r = self._child(q, text[p + 1])
            if r == 0:
                self._make_child(q, text[p + 1], p)
                self.match_len = 1
                return
            self.match_len = 2
        while True:
            if r >= WINDOW:
                j = MAX_MATCH
                self.match_pos = r
            else:
                j = level[r]
                self.match_pos = position[r] & ~PERC
            if self.match_pos >= p:
                self.match_pos -= WINDOW
            ml = self.match_len
            mp = self.match_pos
            while ml < j:
                if text[p + ml] != text[mp + ml]:
                    self.match_len = ml
                    self._split(r)
                    return
                ml += 1
            self.match_len = ml
            if ml >= MAX_MATCH:
                break
            position[r] = p
            q = r
            c = text[p + ml]
            r = self._child(q, c)
            if r == 0:
                self._make_child(q, c, p)
                return
            self.match_len += 1
        # A 256-byte match: p replaces leaf r, which forwards to p.
        self._take_place(r, p)
        parent[p] = q
        parent[r] = 0
        self.next[r] = p

    def _delete(self):
        p = self.pos
        parent = self.parent
        nxt = self.next
        prev = self.prev
        position = self.position
        if parent[p] == 0:
            return
        r = prev[p]
        s = nxt[p]
        nxt[r] = s
        prev[s] = r
        r = parent[p]
        parent[p] = 0
        if r >= WINDOW:
            return
        self.child_count[r] -= 1
        if self.child_count[r] > 1:
            return
        t = position[r] & ~PERC
        if t >= p:
            t -= WINDOW
        s = t
        q = parent[r]
        u = position[q]
        while u & PERC:
            u &= ~PERC
            if u >= p:
                u -= WINDOW
            if u > s:
                s = u
            position[q] = s | WINDOW
            q = parent[q]
            u = position[q]
        if q < WINDOW:
            if u >= p:
                u -= WINDOW
            if u > s:
                s = u
            position[q] = s | WINDOW | PERC
        s = self._child(r, self.text[t + self.level[r]])
        t = prev[s]
        u = nxt[s]
        nxt[t] = u
        prev[u] = t
        self._take_place(r, s)
        parent[s] = parent[r]
        parent[r] = 0
        nxt[r] = self.free
        self.free = r

    def _advance(self):
        self.remainder -= 1
        self.pos += 1
        if self.pos == 2 * WINDOW:
            self.text[0:WINDOW + MAX_MATCH] = self.text[WINDOW:2 * WINDOW + MAX_MATCH]
            self.remainder += self._read(WINDOW + MAX_MATCH, WINDOW)
            self.pos = WINDOW
        self._delete()
        self._insert()

    def run(self):
        coder = self.coder
        self.remainder = self._read(WINDOW, WINDOW + MAX_MATCH)
        self.match_len = 0
        self.pos = WINDOW
        self._insert()
        if self.match_len > self.remainder:
            self.match_len = self.remainder
        while self.remainder > 0 and not coder.gave_up:
            last_len = self.match_len
            last_pos = self.match_pos
            self._advance()
            if self.match_len > self.remainder:
                self.match_len = self.remainder
            if self.match_len > last_len or last_len < THRESHOLD:
                coder.put(self.text[self.pos - 1])
            else:
                coder.put(last_len + 253, (self.pos - last_pos - 2) & (WINDOW - 1))
                for _ in range(last_len - 1):
                    self._advance()
                if self.match_len > self.remainder:
                    self.match_len = self.remainder
        coder.finish()


def compress(data, complete=False):
    """The LZH stream of `data`: header, bit stream and trailer.

    The bit stream may be at most len(data) bytes long. When the coder gives up (it would be
    longer), the result is the header with total size len(data) + 9 and no usable stream; only
    its total size counts then. With `complete` there is no such limit and the stream is whole
    even when it is larger than the input.
    """
    data = bytes(data)
    coder = _BlockCoder(1 << 32 if complete else len(data))
    _Parser(data, coder).run()
    body = bytes(coder.bits.out)
    total = len(body) + 9
    if coder.gave_up:
        total = len(data) + 9
    header = total.to_bytes(4, "little") + len(data).to_bytes(4, "little")
    return header + body + b"\0", total


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: lzh_encoder_model.py IN OUT\n")
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    stream, total = compress(data)
    if total > len(data) + 8:
        stream, total = compress(data, complete=True)
        sys.stderr.write("the stream (%d bytes) is larger than the input (%d bytes)\n"
                         % (total, len(data)))
    with open(argv[2], "wb") as f:
        f.write(stream)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
