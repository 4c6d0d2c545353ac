#!/bin/sh
# Makes the -lh5- archives next to this script with jLHA, an -lh5- encoder
# independent of ours (Debian package jlha-utils; needs Java). The inputs are
# generated here from fixed seeds and not kept: each archive member carries
# its size and CRC-16, against which the decoder test checks its output.
# Run it from any folder: sh tests/data/lzh/make_fixtures.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
import math, random, struct
rng = random.Random(1710)
words = ["hull", "station", "waterline", "buttock", "the", "of", "and", "draft", "trim",
         "displacement", "0.125", "12.500", "layer", "point", "edge", "face", "\n"]
text = []
size = 0
while size < 30000:
    w = words[min(rng.randrange(17), rng.randrange(17))] + " "
    text.append(w)
    size += len(w)
open("text.txt", "w").write("".join(text)[:30000])
open("run.bin", "wb").write(b"\xab" * 100000)
open("tiny.txt", "w").write("abcabcabcabcabcabc")
open("floats.bin", "wb").write(b"".join(struct.pack("<f", math.sin(i * 0.01)) for i in range(6000)))
block = bytes(rng.randrange(256) for _ in range(8000))
open("far.bin", "wb").write(block + bytes([1]) + block[:4000] + block)
# Symbol frequencies along the Fibonacci numbers call for codes longer than 16 bits.
fib, a, b = [], 1, 1
for s in range(22):
    fib += [s * 11] * a
    a, b = b, a + b
rng.shuffle(fib)
open("fibonacci.bin", "wb").write(bytes(fib))
PY
for f in text.txt run.bin tiny.txt floats.bin far.bin fibonacci.bin; do
  rm -f "$here/${f%.*}.lzh"
  jlha c0o5q "$here/${f%.*}.lzh" "$f"
done
ls -l "$here"
