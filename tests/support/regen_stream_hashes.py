#!/usr/bin/env python3
"""Sizes and FNV-1a hashes of the exact-stream cases of tests/lzh/encode_test.cpp, from the
encoder model in lzh_encoder_model.py.

  regen_stream_hashes.py            print the case table, ready to paste into the test
  regen_stream_hashes.py --check    compare with the values in the test; exit 1 on a difference
  regen_stream_hashes.py --check --only text,binary   the named cases only
  regen_stream_hashes.py --cli build/cli/quilmark-cli [--count N] [--seed S]
                                    compare the model's streams with `quilmark-cli lzh compress`
                                    on N generated inputs of random kinds and sizes

The inputs are the generators of tests/lzh/lzh_corpus.h, written again here.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lzh_encoder_model  # noqa: E402

M64 = (1 << 64) - 1


class Rng:
    """SplitMix64."""

    def __init__(self, seed):
        self.state = seed & M64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & M64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

    def below(self, n):
        return (self.next() % n) & 0xFFFFFFFF


def random_bytes(n, seed=1):
    rng = Rng(seed)
    return bytes(rng.next() & 0xFF for _ in range(n))


WORDS = ["the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "with", "was",
         "on", "be", "by", "this", "are", "or", "from", "boot", "logo", "module", "image",
         "checksum", "block", "window", "stream", "header", "picture", "palette", "compressed",
         "firmware", "region", "address", "record", "table", "length", "offset", "signature"]


def text(n, seed=2):
    count = len(WORDS)
    rng = Rng(seed)
    s = []
    size = 0
    line = 0
    start = True
    while size < n:
        a = rng.below(count)
        w = WORDS[a * a // count]
        if start:
            w = w[0].upper() + w[1:]
        s.append(w)
        size += len(w)
        start = rng.below(9) == 0
        s.append(". " if start else " ")
        size += 2 if start else 1
        if size - line > 72:
            s.append("\n")
            size += 1
            line = size
    return "".join(s).encode("ascii")[:n]


OPS = bytes([0x55, 0x8B, 0x89, 0xE8, 0xC3, 0x50, 0x53, 0x5D, 0x83,
             0x74, 0x75, 0xEB, 0x33, 0xC0, 0x66, 0x0F, 0xB8, 0xFF])
STRING = b"BIOS Setup Error Press"


def binary(n, seed=3):
    rng = Rng(seed)
    out = bytearray()
    addr = 0xF0000
    while len(out) < n:
        kind = rng.below(8)
        if kind == 0:
            k = 2 + rng.below(12)
            for _ in range(k):
                addr = (addr + 4 + rng.below(60)) & 0xFFFFFFFF
                out += addr.to_bytes(4, "little")
        elif kind == 1:
            k = 4 + rng.below(20)
            for _ in range(k):
                out.append(STRING[rng.below(22)])
            out.append(0)
        elif kind == 2:
            out += bytes(1 + rng.below(24))
        else:
            k = 3 + rng.below(30)
            for _ in range(k):
                out.append(OPS[rng.below(len(OPS))])
                if rng.below(3) == 0:
                    out.append(rng.below(64))
                    out.append(rng.below(4))
    return bytes(out[:n])


def mixed(n, seed=4):
    rng = Rng(seed)
    out = bytearray()
    while len(out) < n:
        length = 256 + rng.below(6000)
        kind = rng.below(6)
        piece = b""
        if kind == 0:
            piece = text(length, rng.next())
        elif kind == 1:
            piece = binary(length, rng.next())
        elif kind == 2:
            piece = bytes([0x00 if rng.below(2) else 0xFF]) * length
        elif kind == 3:
            piece = random_bytes(length // 4, rng.next())
        elif len(out) > length:
            back = rng.below(min(len(out) - length, 20000))
            start = len(out) - length - back
            piece = bytes(out[start:start + length])
        out += piece
    return bytes(out[:n])


CASES = [
    ("text", lambda: text(3000)),
    ("binary", lambda: binary(3000)),
    ("mixed", lambda: mixed(40000)),
]

TEST_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lzh", "encode_test.cpp")


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & M64
    return h


def expected_in_test():
    with open(TEST_FILE, encoding="utf-8") as f:
        src = f.read()
    found = {}
    for m in re.finditer(r'\{"(\w+)", lzh_corpus::\w+\(\d+\), (\d+), (0x[0-9a-f]+)ull\}', src):
        found[m.group(1)] = (int(m.group(2)), int(m.group(3), 16))
    return found


def generated_input(rng):
    """One input of a random kind and size, up to a little over 100000 bytes."""
    kind = rng.below(8)
    n = rng.below([300, 9000, 40000, 110000][rng.below(4)]) + 1
    seed = rng.next()
    if kind == 0:
        return "text", text(n, seed)
    if kind == 1:
        return "binary", binary(n, seed)
    if kind == 2:
        return "mixed", mixed(n, seed)
    if kind == 3:
        return "random", random_bytes(n, seed)
    if kind == 4:  # a repeated unit with a few changed bytes: long and 256-byte matches
        unit = random_bytes(1 + rng.below(9000), seed)
        out = bytearray((unit * (n // len(unit) + 1))[:n])
        for i in range(rng.below(100), n, 1 + rng.below(8000)):
            out[i] ^= 0x5A
        return "period", bytes(out)
    if kind == 5:  # runs of a few byte values
        out = bytearray()
        while len(out) < n:
            out += bytes([rng.below(3)]) * (1 + rng.below(600))
        return "runs", bytes(out[:n])
    if kind == 6:  # two-letter alphabet
        r = Rng(seed)
        return "small alphabet", bytes(97 + r.below(2) for _ in range(n))
    return "equal", bytes([rng.below(256)]) * n


def compare_with_cli(cli, count, seed):
    import subprocess
    import tempfile
    rng = Rng(seed)
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.bin")
        dst = os.path.join(tmp, "out.lzh")
        for i in range(count):
            kind, data = generated_input(rng)
            with open(src, "wb") as f:
                f.write(data)
            subprocess.run([cli, "lzh", "compress", src, dst, "--force"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(dst, "rb") as f:
                theirs = f.read()
            ours, total = lzh_encoder_model.compress(data)
            if total > len(data) + 8:
                ours, total = lzh_encoder_model.compress(data, complete=True)
            same = ours == theirs
            bad += not same
            print("%3d %-14s %7d bytes -> %7d %s" % (i, kind, len(data), len(theirs),
                                                     "same" if same else
                                                     "DIFF (model %d)" % len(ours)))
    print("%d of %d differ" % (bad, count))
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--only", default="")
    ap.add_argument("--cli", help="quilmark-cli to compare the model with")
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.cli:
        return compare_with_cli(args.cli, args.count, args.seed)
    only = set(filter(None, args.only.split(",")))
    expected = expected_in_test() if args.check else {}
    bad = 0
    for name, make in CASES:
        if only and name not in only:
            continue
        data = make()
        stream, total = lzh_encoder_model.compress(data)
        h = fnv1a64(stream[:total])
        if args.check:
            want = expected.get(name)
            ok = want == (total, h)
            bad += not ok
            print("%-7s %s total %d hash 0x%016x%s" % (
                name, "ok  " if ok else "DIFF", total, h,
                "" if ok else " (test: %s)" % (
                    "missing" if want is None else "%d 0x%016x" % want)))
        else:
            print('        {"%s", lzh_corpus::%s(%d), %d, 0x%016xull},' % (
                name, name.capitalize(), len(data), total, h))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
