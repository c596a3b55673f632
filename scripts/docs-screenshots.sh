#!/usr/bin/env bash
# docs-screenshots.sh [BUILD_DIR] -- refreshes the wizard pictures of the README
# (docs/screen1.png, docs/screen2.png, docs/screen3.png) from the end-to-end text
# walk (tests/e2e/wizard_e2e.sh), which leaves a picture of each of its steps in
# BUILD_DIR/screens/. BUILD_DIR defaults to build/win32 and must hold eonwiz.exe
# and e2e_probe.exe (make win32).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(cd "${1:-$top/build/win32}" && pwd)
shots="$build/screens"

for exe in eonwiz.exe e2e_probe.exe; do
    if [ ! -f "$build/bin/$exe" ]; then
        echo "docs-screenshots: $build/bin/$exe is missing; build it with: make win32" >&2
        exit 1
    fi
done
EON_SCREENS_DIR="$shots" bash "$top/tests/e2e/wizard_e2e.sh" \
    "$build/bin/eonwiz.exe" "$build/bin/e2e_probe.exe" text

mkdir -p "$top/docs"
# The walk's picture of each step -> the README's name. A palette of 64 colours
# keeps each file small; the classic controls use only a few.
pick() {
    local found
    found=$(ls "$shots"/e2e-text-*-"$1".png 2>/dev/null | head -n 1)
    if [ -z "$found" ]; then
        echo "docs-screenshots: the walk left no picture of $1" >&2
        exit 1
    fi
    convert "$found" -colors 64 "PNG8:$top/docs/$2"
    echo "docs-screenshots: docs/$2 (from $(basename "$found"))"
}
pick screen1-filled screen1.png
pick screen2-huffman screen2.png
pick screen3-done screen3.png
echo "docs-screenshots: a picture of every step of the walk is in $shots/e2e-text-*.png"
