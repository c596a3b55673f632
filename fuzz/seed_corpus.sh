#!/usr/bin/env bash
# seed_corpus.sh EON -- makes the seed inputs of fuzz/corpus/: for decompress, header,
# roundtrip and detect from small real files compressed with the eon tool EON (any
# build's bin/eon), for blocks and stream from patterns laid out here. Seeds are
# named seed-*; inputs that make fuzz adds keep libFuzzer's hash names. Safe to run
# again.
set -euo pipefail
eon=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
corpus=$(cd "$(dirname "$0")" && pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'aab' >aab
printf 'aaabbc' >aaabbc
printf 'ab' >ab
# Byte values that look like delimiters: quote, CR, LF, ";" and a digit.
printf "''''\r\r\n;;7777777a" >delimiters
# Every byte value once, and a skewed run with long codes.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)))' >all_values
python3 -c '
import sys
f = [1, 1]
while len(f) < 16: f.append(f[-1] + f[-2])
sys.stdout.buffer.write(b"".join(bytes([65 + i]) * n for i, n in enumerate(f)))' >skewed
python3 -c '
import sys
words = b"the quick brown fox jumps over a lazy dog; eon files hold bits\r\n".split(b" ")
out = b" ".join(words[(i * 7) % len(words)] for i in range(300))
sys.stdout.buffer.write(out)' >text

mkdir -p "$corpus"/{decompress,header,roundtrip,detect}
for f in aab aaabbc ab delimiters all_values skewed text; do
    "$eon" -q -f --no-check -o "$f.eon" "$f"
    cp "$f.eon" "$corpus/decompress/seed-$f"
    # The same with the check trailer after its stream.
    "$eon" -q -f -o "$f.check.eon" "$f"
    cp "$f.check.eon" "$corpus/decompress/seed-$f-check"
    cp "$f.eon" "$corpus/detect/seed-$f"
    cp "$f" "$corpus/roundtrip/seed-$f"
    # The header alone, through its CR LF.
    python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
semi = data.index(b";", 4)
at = semi + 1
while data[at] != 13:
    at += 3
    while 48 <= data[at] <= 57: at += 1
open(sys.argv[2], "wb").write(data[:at + 2])' "$f.eon" "$corpus/header/seed-$f"
done
# A file cut inside its stream, and kinds detection tells apart.
head -c 20 text.eon >"$corpus/decompress/seed-text-cut"
printf '0e2;7;abc' >"$corpus/detect/seed-0e2"
printf 'eon;;' >"$corpus/detect/seed-no-digits"
printf 'eon;12' >"$corpus/detect/seed-unterminated"
printf 'one byte value: aaaaaaaa' | tr -cd 'a' >"$corpus/roundtrip/seed-one-value"

# The pattern targets choose the kind of run by the sum of the input's bytes
# (fuzz_selector in fuzz_support.h): each seed ends in the byte that brings the sum
# to its kind, so that every kind, the slow ones included, has a seed.
python3 - "$corpus" <<'PYTHON'
import os, random, sys
corpus = sys.argv[1]

def seed(target, name, head, pattern, selector):
    data = bytes(head) + pattern
    data += bytes([(selector - sum(data)) % 256])
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, "seed-" + name), "wb") as f:
        f.write(data)

def chosen(value):  # fuzz_blocks' length field
    return [value >> 8, value & 255]

text = b"the quick brown fox jumps over a lazy dog; eon files hold bits\r\n"
every = bytes(range(256))
random.seed(7)
rare = bytes(random.randrange(256) for _ in range(500))
# fuzz_blocks: [split] [length, 2 bytes] [pattern]; the selector after the name.
seed("blocks", "abc", [5] + chosen(999), b"abc", 0)
seed("blocks", "text", [4] + chosen(3000), text, 1)  # odd: the check trailer
seed("blocks", "all-values", [0] + chosen(4095), every, 2)
seed("blocks", "threads-text", [6] + chosen(2998), text, 3)  # 3 mod 32: three threads
seed("blocks", "threads-all-values", [15] + chosen(4094), every, 35)
seed("blocks", "pieces", [1] + chosen(40000), every, 248)
seed("blocks", "pieces-text", [0] + chosen(65534), text, 249)
# Half the file one value, then rare bytes: the second chunk's codes outgrow its slot.
seed("blocks", "slot", [8 << 4] + chosen(33999), rare, 248)
seed("blocks", "chunks", [0] + chosen(20000), every, 254)
seed("blocks", "chunks-check", [0] + chosen(20001), every, 254)
seed("blocks", "chunks-threads", [2] + chosen(30001), text, 253)
seed("blocks", "chunks-threads-stretches", [0] + chosen(30000), every, 253)
seed("blocks", "blocks", [0] + chosen(4096), text, 255)
seed("blocks", "blocks-all-values", [0] + chosen(4095), every, 255)

# fuzz_stream: [entries] [mode] [length] [count shift] [frequency bytes] [pattern].
kinds = {
    # 44 Fibonacci weights (mode bit 0): codes of up to 43 bits.
    "fibonacci": bytes([42, 1, 0, 1]) + bytes(44) + bytes([0x80, 0xFF, 0x7F, 0x3C, 0, 1]),
    # 22 weights of 2^(pick % 16).
    "skewed": bytes([20, 0, 0, 0]) + bytes(range(0, 199, 9)) + b"stream bits \x00\xffU\xaa",
    # 256 weights of 1: every code 8 bits, the byte translation.
    "uniform": bytes([254, 0, 0, 2]) + bytes(256) + every,
}
for name, data in kinds.items():
    head = list(data[:4])
    for suffix, length, selector in (("", 255, 7), ("-regions", 128, 253), ("-refill", 64, 255)):
        head[2] = length
        seed("stream", name + suffix, head, data[4:], selector)
PYTHON
