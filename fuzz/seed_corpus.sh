#!/usr/bin/env bash
# seed_corpus.sh EON -- makes the seed inputs of fuzz/corpus/ from small real files
# compressed with the eon tool EON (any build's bin/eon). Seeds are named seed-*;
# inputs that make fuzz adds keep libFuzzer's hash names. Safe to run again.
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
