#!/usr/bin/env bash
# fault_injection_wine.sh ENGINE_RUN_EXE -- the engine as shipped (32-bit Windows,
# its own file-system helper: _open, MoveFileExA, file indices) on real faults under
# Wine: a small tmpfs filling up (when root may mount), a read-only bind mount, a
# missing folder, the same file through a hard link and other spellings, the input
# changing between passes. After each: the result code, nothing partial left (for
# compression: the empty file its contract leaves), an older file at the output
# path untouched, and the input unchanged (hash before and after).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
[ -f "$exe" ] || { echo "fault_injection_wine: $exe is not a program"; exit 2; }

. "$here/fault_lib.sh"
fault_start_work eon-fault-wine

# Wine reaches the Linux file system through drive Z:, with "\" separators.
win() { echo "Z:${1//\//\\}"; }
# run_engine EXPECTED OPERATION IN OUT [CHANGE] (Linux paths)
run_engine() {
    local expected=$1 op=$2 in=$3 out=$4 code
    shift 4
    code=$(bash "$here/../../scripts/wine-run.sh" "$exe" "$op" "$(win "$in")" "$(win "$out")" "$@" |
           tr -d '\r')
    [ "$code" = "$expected" ] || fail "engine $op answered '$code', expected $expected"
}

src=$work/src
mkdir -p "$src"
python3 -c '
import random, sys
random.seed(11)
sys.stdout.buffer.write(bytes(random.choice(b"abcdefgh \r\n;\x27") for _ in range(600000)))' >"$src/plain"
run_engine 0 compress "$src/plain" "$src/plain.eon"
plain_hash=$(hash_of "$src/plain")
eon_hash=$(hash_of "$src/plain.eon")
eon_bytes=$(stat -c %s "$src/plain.eon")
older="an older file at the output path"
expect_inputs_unchanged() {
    [ "$(hash_of "$src/plain")" = "$plain_hash" ] || fail "input changed"
    [ "$(hash_of "$src/plain.eon")" = "$eon_hash" ] || fail "eon input changed"
}

begin "round trip"
mkdir -p "$work/back"
run_engine 0 decompress "$src/plain.eon" "$work/back/plain"
[ "$(hash_of "$work/back/plain")" = "$plain_hash" ] || fail "restored bytes differ"
expect_listing "$work/back" "plain "

# Damaged data (the byte counts no longer match the header) is refused with 208,
# after the whole stream was decoded into the temporary: nothing is left of it.
begin "damaged data: restore over an older file"
cp "$src/plain.eon" "$work/back/damaged.eon"
printf '\xff' | dd of="$work/back/damaged.eon" bs=1 seek=$((eon_bytes / 2)) conv=notrunc 2>/dev/null
printf '%s' "$older" >"$work/back/out"
run_engine 208 decompress "$work/back/damaged.eon" "$work/back/out"
[ "$(cat "$work/back/out")" = "$older" ] || fail "older file changed"
expect_listing "$work/back" "damaged.eon out plain "

# ---- A small tmpfs filling up -------------------------------------------------------
probe_tmpfs_mount
if [ $can_mount = 1 ]; then
    each_small_tmpfs engine_on_small_tmpfs

    # ---- A read-only folder ------------------------------------------------------------
    readonly_dir=$work/readonly
    mkdir -p "$readonly_dir"
    printf '%s' "$older" >"$readonly_dir/plain"
    mount --bind "$readonly_dir" "$readonly_dir" && mounts+=("$readonly_dir")
    mount -o remount,bind,ro "$readonly_dir"
    begin "read-only folder: compress"
    run_engine 105 compress "$src/plain" "$readonly_dir/plain.eon"
    begin "read-only folder: restore over an older file"
    run_engine 203 decompress "$src/plain.eon" "$readonly_dir/plain"
    expect_listing "$readonly_dir" "plain "
    [ "$(cat "$readonly_dir/plain")" = "$older" ] || fail "older file changed"
    umount "$readonly_dir"
    unset 'mounts[-1]'
    expect_inputs_unchanged
else
    skip "tmpfs and read-only bind mount: not root, or mount is not permitted"
fi

# ---- A missing folder ------------------------------------------------------------------
begin "missing folder: compress"
run_engine 105 compress "$src/plain" "$work/missing/plain.eon"
begin "missing folder: restore"
run_engine 203 decompress "$src/plain.eon" "$work/missing/plain"
[ ! -e "$work/missing" ] || fail "the missing folder was made"

# ---- One file under two names --------------------------------------------------------------
same=$work/Same
mkdir -p "$same"
cp "$src/plain" "$same/plain"
cp "$src/plain.eon" "$same/packed"
ln "$same/plain" "$same/plain-link"
ln "$same/packed" "$same/packed-link"
begin "same file: compress onto the input"
run_engine 107 compress "$same/plain" "$same/plain"
begin "same file: compress onto a hard link"
run_engine 107 compress "$same/plain" "$same/plain-link"
begin "same file: compress onto the input in capitals"
run_engine 107 compress "$same/plain" "$work/SAME/PLAIN"
begin "same file: restore onto the input"
run_engine 207 decompress "$same/packed" "$same/packed"
begin "same file: restore onto a hard link"
run_engine 207 decompress "$same/packed" "$same/packed-link"
begin "same file: restore onto the input through a dot folder"
run_engine 207 decompress "$same/packed" "$same/./packed"
[ "$(hash_of "$same/plain")" = "$plain_hash" ] || fail "input changed"
[ "$(hash_of "$same/packed")" = "$eon_hash" ] || fail "eon input changed"
expect_listing "$same" "packed packed-link plain plain-link "

# ---- The input changing between the passes of compression ----------------------------------
engine_on_changing_input

fault_summary "fault injection under Wine"
