#!/usr/bin/env bash
# Packs the Windows programs of a win32 build tree into OUT/eon-VERSION-win32.zip: one
# folder eon-VERSION-win32\ holding eon.exe and eonwiz.exe as built, the library for
# MinGW programs (lib\libeon.a, include\eon.h), LICENSE.txt and README-windows.txt (UTF-8, with Windows' CR LF line ends). VERSION is the project's,
# the one "eon --version" prints.
#
#   packaging/win_zip.sh BUILD OUT     (make win-zip: build/win32 build/win32)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
    echo "win-zip: $build/CMakeCache.txt names no project version" >&2
    exit 1
fi
name=eon-$version-win32
stage=$out/zip-stage
zip_file=$out/$name.zip
rm -rf "$stage" "$zip_file"
mkdir -p "$stage/$name"

cp -p "$build/bin/eon.exe" "$build/bin/eonwiz.exe" "$stage/$name/"
mkdir "$stage/$name/lib" "$stage/$name/include"
cp -p "$build/lib/libeon.a" "$stage/$name/lib/"
cp -p "$source_dir/library/eon.h" "$stage/$name/include/"
sed 's/$/\r/' "$source_dir/LICENSE" >"$stage/$name/LICENSE.txt"
sed 's/$/\r/' "$source_dir/packaging/README-windows.txt" >"$stage/$name/README-windows.txt"
# -X: no Unix owners or times beyond the usual; -D: no entries for folders.
(cd "$stage" && zip -q -X -D -r "$zip_file" "$name")
rm -rf "$stage"
echo "win-zip: $zip_file"
