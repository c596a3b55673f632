#!/usr/bin/env bash
# include_rule.sh SOURCE_ROOT -- the one-way include rule of the tree, checked:
#   front end      cli/ and ui/ include, of the engine, engine.h and the library's
#                  eon.h alone: every quoted include names one of them, a header of the
#                  front end's own folder, or a shared header of common/;
#   engine         engine files include C++ standard headers, the engine's own headers
#                  and common/ headers only; the system layer (*_posix.cpp,
#                  *_windows.cpp) alone includes system headers, and a common/ header
#                  that includes one counts as one; a third-party header is allowed
#                  only where THIRD_PARTY names it;
#   tool           of cli/, platform_posix.cpp and platform_windows.cpp alone include
#                  system headers (a common/ header that includes one counts as one),
#                  but where TOOL_SYSTEM names a header both systems' C libraries have;
#   encoder/decoder  the encoder and the decoder never include each other: no engine
#                  file reaches both encoder.h and decoder.h through its includes.
# The build holds the first part too (eon_engine exports engine.h alone); this check
# also names the line. Then the rule is broken once per kind in a copy of the tree and
# each break must be found, so that the check cannot quietly stop seeing anything.
set -u

ROOT=$(cd "$1" && pwd)

# file in engine/ : a third-party (or compiler intrinsics) header it may include.
THIRD_PARTY=(
    "check_trailer.cpp:xxhash.h"
    "check_trailer.cpp:immintrin.h"
)

# file in cli/ : a system header it may include beside the platform files, since the
# C libraries of both systems (glibc, MinGW-w64) have it.
TOOL_SYSTEM=(
    "options.cpp:getopt.h"
)

# The roots of the two sides: a file that reaches one of them belongs to that side.
ENCODER_ROOT=encoder.h
DECODER_ROOT=decoder.h

# The headers of the C++17 standard library.
STANDARD=" algorithm any array atomic bitset cassert ccomplex cctype cerrno cfenv cfloat
    charconv chrono cinttypes ciso646 climits clocale cmath codecvt complex
    condition_variable csetjmp csignal cstdalign cstdarg cstdbool cstddef cstdint cstdio
    cstdlib cstring ctgmath ctime cuchar cwchar cwctype deque exception execution
    filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator limits list locale map memory memory_resource mutex new
    numeric optional ostream queue random ratio regex scoped_allocator set shared_mutex
    sstream stack stdexcept streambuf string string_view strstream system_error thread
    tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
    variant vector "
STANDARD=$(echo $STANDARD)  # one space between names
STANDARD=" $STANDARD "

is_listed() {  # TABLE FILE_NAME HEADER: whether the table (THIRD_PARTY, TOOL_SYSTEM) allows it
    local -n table=$1
    local entry
    for entry in "${table[@]}"; do
        [ "$entry" = "$2:$3" ] && return 0
    done
    return 1
}

is_standard() {  # HEADER
    [[ "$STANDARD" == *" $1 "* ]]
}

is_system_layer() {  # FILE_NAME (of engine/ or cli/)
    [[ "$1" == *_posix.cpp || "$1" == *_windows.cpp ]]
}

spelled() {  # DELIMITER NAME: the include as written
    if [ "$1" = '<' ]; then echo "<$2>"; else echo "\"$2\""; fi
}

# check_tree ROOT: prints one line per break of the rule; answers 1 when there is any.
check_tree() {
    local root=$1 found=0 path line delimiter name dir base file
    local engine=$root/engine common=$root/common
    [ -f "$engine/engine.h" ] || { echo "no engine/engine.h under $root"; return 1; }
    local -A quoted=()  # engine file name -> the engine headers it includes by quotes
    local -A common_system=()  # common/ header -> set when it includes a system header
    local all header included
    for header in "$common"/*.h; do
        [ -f "$header" ] || continue
        while read -r included; do
            [ -n "$included" ] || continue
            is_standard "$included" || common_system[${header##*/}]=1
        done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/p' "$header")
    done
    # One "PATH LINE DELIMITER NAME" line per #include of every file concerned.
    all=$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' \
        "$root"/cli/*.cpp "$root"/cli/*.h "$root"/ui/*.cpp "$root"/ui/*.h \
        "$engine"/*.cpp "$engine"/*.h 2>/dev/null |
        sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"].*/\1 \2 \3 \4/')

    while read -r path line delimiter name; do
        [ -n "$path" ] || continue
        dir=${path%/*}
        base=${path##*/}
        local shared=""  # a common/ header, "system" when it includes a system header
        if [ "$delimiter" = '"' ] && [[ "$name" != */* && -f "$common/$name" ]]; then
            shared=plain
            [ -n "${common_system[$name]:-}" ] && shared=system
        fi
        if [ "$dir" != "$engine" ]; then  # a front end
            if [ "$delimiter" = '"' ]; then
                if [ "$dir" = "$root/cli" ] && [ "$shared" = system ] && ! is_system_layer "$base"; then
                    echo "tool: cli/$base:$line includes \"$name\", which includes a system header: system headers in platform_posix.cpp and platform_windows.cpp alone"
                    found=1
                    continue
                fi
                [ "$name" = engine.h ] && continue
                [ "$name" = eon.h ] && continue
                [ -n "$shared" ] && continue
                [[ "$name" != */* && -f "$dir/$name" ]] && continue
            elif [[ "$name" = engine.h || ! -f "$engine/$name" ]]; then
                if [ "$dir" = "$root/cli" ] && [ "$name" != engine.h ] && ! is_standard "$name" &&
                    ! is_system_layer "$base" &&
                    ! is_listed TOOL_SYSTEM "$base" "$name"; then
                    echo "tool: cli/$base:$line includes <$name>: system headers in platform_posix.cpp and platform_windows.cpp alone"
                    found=1
                fi
                continue
            fi
            echo "front end: ${path#"$root"/}:$line includes $(spelled "$delimiter" "$name"): of the engine, a front end includes engine.h alone"
            found=1
            continue
        fi
        if [ "$delimiter" = '"' ] && [[ "$name" != */* && -f "$engine/$name" ]]; then
            quoted[$base]+=" $name"
            continue
        fi
        [ "$shared" = plain ] && continue
        [ "$shared" = system ] && is_system_layer "$base" && continue
        is_listed THIRD_PARTY "$base" "$name" && continue
        if [ "$delimiter" = '<' ]; then
            is_standard "$name" && continue
            is_system_layer "$base" && continue
        fi
        echo "engine: engine/$base:$line includes $(spelled "$delimiter" "$name"): only C++ standard headers, the engine's own and common/ ones (system headers in the system layer, *_posix.cpp and *_windows.cpp, alone)"
        found=1
    done <<<"$all"

    # Each engine file with every engine header it reaches, itself included.
    local -A reached
    local queue next
    for path in "$engine"/*.cpp "$engine"/*.h; do
        [ -f "$path" ] || continue
        file=${path##*/}
        reached=([$file]=1)
        queue=("$file")
        while [ ${#queue[@]} -gt 0 ]; do
            next=${queue[0]}
            queue=("${queue[@]:1}")
            for name in ${quoted[$next]:-}; do
                [ -n "${reached[$name]:-}" ] && continue
                reached[$name]=1
                queue+=("$name")
            done
        done
        if [ -n "${reached[$ENCODER_ROOT]:-}" ] && [ -n "${reached[$DECODER_ROOT]:-}" ]; then
            echo "encoder/decoder: engine/$file reaches both $ENCODER_ROOT and $DECODER_ROOT: the encoder and the decoder never include each other"
            found=1
        fi
    done
    return $found
}

FAILED=0
if ! tree_report=$(check_tree "$ROOT"); then
    echo "$tree_report"
    FAILED=1
fi

# Breaks of the rule, one per kind and form: name @ file @ line appended @ the kind
# reported ("none": the line is allowed).
breaks=(
    "front end includes a decoder header@cli/main.cpp@#include \"decoder.h\"@front end"
    "front end reaches into the engine folder@ui/shell.cpp@#include \"../engine/bit_io.h\"@front end"
    "front end includes an engine header by angle brackets@cli/messages.cpp@#include <encoder.h>@front end"
    "engine file includes a system header@engine/detect.cpp@#include <unistd.h>@engine"
    "engine file includes Windows@engine/decode_bits.cpp@#  include <windows.h>@engine"
    "engine file includes a common header that includes Windows@engine/detect.cpp@#include \"windows_files.h\"@engine"
    "system header in the engine's system layer@engine/system_files_posix.cpp@#include <dirent.h>@none"
    "common Windows header in the engine's Windows layer@engine/system_threads_windows.cpp@#include \"windows_files.h\"@none"
    "tool file includes a system header@cli/main.cpp@#include <unistd.h>@tool"
    "tool file includes a common header that includes Windows@cli/options.cpp@#include \"windows_files.h\"@tool"
    "system header of both C libraries where it is named@cli/options.cpp@#include <getopt.h>@none"
    "common Windows header in the tool's Windows layer@cli/platform_windows.cpp@#include \"windows_files.h\"@none"
    "third-party header outside its file@engine/make_tree.cpp@#include \"xxhash.h\"@engine"
    "third-party header in its own file@engine/check_trailer.cpp@#include <xxhash.h>@none"
    "encoder includes a decoder header@engine/write_huffman_file.cpp@#include \"decode_table.h\"@encoder/decoder"
    "decoder includes the encoder header@engine/rebuild_tree.cpp@#include \"encoder.h\"@encoder/decoder"
)
COPY=$(mktemp -d "${TMPDIR:-/tmp}/eon-include-rule.XXXXXX")
trap 'rm -rf "$COPY"' EXIT
for row in "${breaks[@]}"; do
    IFS='@' read -r name file text kind <<<"$row"
    rm -rf "$COPY/tree"
    mkdir -p "$COPY/tree"
    cp -r "$ROOT/engine" "$ROOT/cli" "$ROOT/ui" "$ROOT/common" "$COPY/tree/"
    echo "$text" >>"$COPY/tree/$file"
    report=$(check_tree "$COPY/tree")
    if [ "$kind" = none ]; then
        if [ "$report" != "$tree_report" ]; then
            echo "FAIL [$name]: an allowed include was reported: $report"
            FAILED=1
        fi
    elif ! grep -q "^$kind: ${file}:" <<<"$report" && ! grep -q "^$kind: $file " <<<"$report"; then
        echo "FAIL [$name]: not reported as '$kind' (report: ${report:-nothing})"
        FAILED=1
    fi
done

if [ $FAILED -eq 0 ]; then
    echo "include rule: held; every deliberate break of it was judged right"
fi
exit $FAILED
