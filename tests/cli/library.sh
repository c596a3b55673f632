# The library as a program that links it sees it: eon.h compiles alone as C99 and
# C++17 with every warning an error; the shared library's soname and its exported
# names, exactly those eon.h declares; an install staged by cmake --install, against
# which the example of docs/library.md is built with pkg-config and with
# find_package(eon) (shared and static) and run; the section-3 pages format without
# a warning.
#   bash library.sh PATH_TO_EON DATA_DIR CMAKE BUILD_DIR POINTER_BYTES SANITIZERS
. "$(dirname "$0")/lib.sh"

CMAKE=$3
BUILD=$(cd "$4" && pwd)
FLAGS=()
[ "$5" = 4 ] && FLAGS+=(-m32)
[ -n "${6:-}" ] && FLAGS+=("-fsanitize=$6")
HEADER=$SOURCE/library/eon.h
SHARED=$BUILD/lib/libeon.so.0

new_case "eon.h compiles alone as C99 and as C++17, every warning an error"
printf '#include <eon.h>\nint main(void) { eon_options o; eon_options_init(&o); return o.check - 1; }\n' >probe.c
cp probe.c probe.cpp
cc -std=c99 -pedantic -Wall -Wextra -Werror -I"$SOURCE/library" -fsyntax-only probe.c 2>"$ERR" ||
    fail "as C99: $(head -3 "$ERR")"
c++ -std=c++17 -pedantic -Wall -Wextra -Werror -I"$SOURCE/library" -fsyntax-only probe.cpp 2>"$ERR" ||
    fail "as C++17: $(head -3 "$ERR")"

new_case "libeon.so.0 exports exactly the calls eon.h declares"
declared=$(tr '\n' ' ' <"$HEADER" | grep -Eo 'EON_API [^;(]*[ *]eon_[a-z0-9_]+\(' |
    grep -Eo 'eon_[a-z0-9_]+\($' | tr -d '(' | sort)
exported=$(nm -D --defined-only "$SHARED" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort)
[ -n "$declared" ] || fail "no call found in eon.h"
[ "$declared" = "$exported" ] ||
    fail "exported: $(echo "$exported" | tr '\n' ' '); declared: $(echo "$declared" | tr '\n' ' ')"
soname=$(objdump -p "$SHARED" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libeon.so.0 ] || fail "soname '$soname'"

new_case "the pages of section 3 format without a warning"
for page in "$SOURCE"/library/man/*.3; do
    groff -man -Tutf8 -ww -z "$page" 2>"$ERR" || fail "${page##*/}: groff failed"
    [ -s "$ERR" ] && fail "${page##*/}: $(head -3 "$ERR")"
done

new_case "the example of docs/library.md, built against a staged install"
stage=$PWD/stage
DESTDIR=$stage "$CMAKE" --install "$BUILD" --prefix /opt/eon >"$OUT" 2>"$ERR" || fail "install: $(cat "$ERR")"
prefix=$stage/opt/eon
sed -n '/^```c$/,/^```$/p' "$SOURCE/docs/library.md" | sed '1d;$d' >example.c
[ -s example.c ] || fail "no C example in docs/library.md"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
cc -std=c99 -Wall -Wextra -Werror "${FLAGS[@]}" example.c -o example $(pkg-config --cflags --libs eon) \
    2>"$ERR" || fail "cc with pkg-config: $(head -5 "$ERR")"
LD_LIBRARY_PATH=$prefix/lib ./example >"$OUT" 2>"$ERR" || fail "the example failed: $(cat "$ERR")"
grep -q "^eon 0\.1\.0: 4000 -> [0-9]* bytes and back$" "$OUT" || fail "the example said '$(cat "$OUT")'"
mkdir -p project
cp example.c project/
cat >project/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(example LANGUAGES C CXX)
find_package(eon 0.1 REQUIRED)
add_executable(example_shared example.c)
target_link_libraries(example_shared PRIVATE eon::eon)
add_executable(example_static example.c)
target_link_libraries(example_static PRIVATE eon::eon_static)
CMAKE
CFLAGS="${FLAGS[*]}" CXXFLAGS="${FLAGS[*]}" LDFLAGS="${FLAGS[*]}" \
    "$CMAKE" -S project -B project/build -DCMAKE_PREFIX_PATH="$prefix" >"$OUT" 2>"$ERR" ||
    fail "cmake with find_package(eon): $(tail -5 "$ERR")"
"$CMAKE" --build project/build >"$OUT" 2>"$ERR" || fail "building: $(tail -5 "$OUT")"
for program in example_shared example_static; do
    LD_LIBRARY_PATH=$prefix/lib "project/build/$program" >"$OUT" 2>"$ERR" || fail "$program failed"
    grep -q "bytes and back$" "$OUT" || fail "$program said '$(cat "$OUT")'"
done
objdump -p project/build/example_static | grep -q 'NEEDED.*libeon' && fail "example_static needs libeon.so"
objdump -p project/build/example_shared | grep -q 'NEEDED.*libeon.so.0' || fail "example_shared does not need libeon.so.0"

finish
