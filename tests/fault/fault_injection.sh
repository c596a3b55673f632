#!/usr/bin/env bash
# fault_injection.sh EON ENGINE_RUN -- injects file-system faults under the
# command-line tool EON and under the engine (through ENGINE_RUN) on real files,
# and checks after each one: the expected exit status or result code, nothing
# partial left in the target folder (for the engine's compression: the empty file
# its contract leaves), an older file at the output path untouched, and the input
# unchanged (hash before and after).
#
# Faults: a small tmpfs filling up (when root may mount), /dev/full, file-size
# limits at many lengths (prlimit --fsize), a read-only folder (a read-only bind
# mount as root, else a folder of mode 555 for an unprivileged user), a missing
# folder, the input shrinking, growing or changing between the passes of
# compression, input and output being one file (also through a hard link), and
# SIGINT, SIGTERM and SIGHUP during a long write. A fault the system cannot stage
# is reported as skipped.
set -uo pipefail
eon=$1
engine_run=$2
for program in "$eon" "$engine_run"; do
    [ -x "$program" ] || { echo "fault_injection: $program is not a program"; exit 2; }
done

here=$(cd "$(dirname "$0")" && pwd)
. "$here/fault_lib.sh"
fault_start_work eon-fault

# Removes everything in a folder, hidden entries included, so that each case
# starts from an empty folder whatever the last one left.
empty_folder() { find "$1" -mindepth 1 -delete; }

expect_hash() {  # FILE HASH
    [ -f "$1" ] && [ "$(hash_of "$1")" = "$2" ] || fail "$1 changed"
}

# ---- Inputs --------------------------------------------------------------------
src=$work/src
mkdir -p "$src"
# About 1.5 MB of text-like bytes: the eon file is about 1.1 MB.
python3 -c '
import random, sys
random.seed(7)
words = [bytes(random.choice(b"etaoinshrdlucmfw") for _ in range(random.randint(1, 9))) for _ in range(500)]
sys.stdout.buffer.write(b" ".join(random.choice(words) for _ in range(260000))[:1500000])' >"$src/plain"
"$eon" -q -o "$src/plain.eon" "$src/plain" || { echo "cannot compress the input"; exit 1; }
plain_hash=$(hash_of "$src/plain")
eon_hash=$(hash_of "$src/plain.eon")
eon_bytes=$(stat -c %s "$src/plain.eon")
# The engine's own entry writes no check trailer, as the wizard: its eon file is shorter.
[ "$("$engine_run" compress "$src/plain" "$src/engine.eon")" = 0 ] || { echo "engine_run failed"; exit 1; }
engine_eon_hash=$(hash_of "$src/engine.eon")
engine_eon_bytes=$(stat -c %s "$src/engine.eon")
plain_bytes=$(stat -c %s "$src/plain")
older="an older file at the output path"

# expect_stderr LINE -- the last run_cli wrote exactly this line to stderr.
expect_stderr() {
    [ "$(cat "$work/stderr")" = "$1" ] || fail "stderr '$(head -c 300 "$work/stderr")', expected '$1'"
}

# run_cli EXPECTED_STATUS ARGS... -- runs the tool quietly; checks its status.
run_cli() {
    local expected=$1 status
    shift
    "$eon" -q "$@" 2>"$work/stderr"
    status=$?
    [ "$status" = "$expected" ] || fail "eon $* exited $status, expected $expected: $(head -c 300 "$work/stderr")"
}

# run_engine EXPECTED_CODE OPERATION IN OUT [CHANGE]
run_engine() {
    local expected=$1 code
    shift
    code=$("$engine_run" "$@")
    [ "$code" = "$expected" ] || fail "engine $* answered $code, expected $expected"
}

# Both inputs are checked after every group.
expect_inputs_unchanged() {
    expect_hash "$src/plain" "$plain_hash"
    expect_hash "$src/plain.eon" "$eon_hash"
}

# ---- A full file system: a small tmpfs ------------------------------------------
# tool_on_small_tmpfs ROOM FOLDER -- the tool leaves nothing partial, keeps an older
# file it was told to replace, and keeps the input of --rm; then the engine's cases.
tool_on_small_tmpfs() {
    local room=$1 small=$2
    begin "tmpfs of $room: tool compresses"
    run_cli 1 -o "$small/plain.eon" "$src/plain"
    expect_listing "$small" ""
    expect_stderr "eon: $src/plain: writing the compressed file failed: the disk holding $small/plain.eon is full (result 103)"
    begin "tmpfs of $room: tool restores"
    run_cli 1 -d -o "$small/plain" "$src/plain.eon"
    expect_listing "$small" ""
    expect_stderr "eon: $src/plain.eon: writing the restored file failed: the disk holding $small/plain is full (result 206)"
    begin "tmpfs of $room: tool replaces an older file (-f)"
    printf '%s' "$older" >"$small/plain.eon"
    run_cli 1 -f --output-dir "$small" "$src/plain"
    expect_listing "$small" "plain.eon "
    [ "$(cat "$small/plain.eon")" = "$older" ] || fail "older file changed"
    rm -f "$small/plain.eon"

    begin "tmpfs of $room: tool with --rm keeps the input"
    cp "$src/plain" "$work/rm-input"
    run_cli 1 --rm --output-dir "$small" "$work/rm-input"
    expect_listing "$small" ""
    expect_hash "$work/rm-input" "$plain_hash"
    rm -f "$work/rm-input"

    engine_on_small_tmpfs "$room" "$small"
}

probe_tmpfs_mount
if [ $can_mount = 1 ]; then
    each_small_tmpfs tool_on_small_tmpfs

    small=$work/small
    mkdir -p "$small"
    # TMPDIR on a small tmpfs: compressing standard input needs no room there, nor does
    # restoring it (larger than TMPDIR) or restoring to a pipe.
    mount -t tmpfs -o size=1m,mode=0777 tmpfs "$small"
    mounts+=("$small")
    begin "TMPDIR on a small tmpfs: tool compresses standard input"
    TMPDIR=$small "$eon" -q -c <"$src/plain" 2>"$work/stderr" | cmp -s - "$src/plain.eon" ||
        fail "compressed bytes differ or exit status not 0: $(head -c 300 "$work/stderr")"
    expect_listing "$small" ""
    begin "TMPDIR on a small tmpfs: tool restores standard input"
    cat "$src/plain" "$src/plain" "$src/plain" | "$eon" -q >"$work/larger.eon"  # 2.7 MB
    TMPDIR=$small "$eon" -q -dc <"$work/larger.eon" 2>"$work/stderr" |
        cmp -s - <(cat "$src/plain" "$src/plain" "$src/plain") ||
        fail "restored bytes differ or exit status not 0: $(head -c 300 "$work/stderr")"
    expect_listing "$small" ""
    begin "TMPDIR on a small tmpfs: tool restores to a pipe"
    TMPDIR=$small "$eon" -q -dc "$src/plain.eon" 2>"$work/stderr" | cmp -s - "$src/plain" ||
        fail "restored bytes differ or exit status not 0: $(head -c 300 "$work/stderr")"
    expect_listing "$small" ""
    begin "TMPDIR on a small tmpfs: tool restores standard input, larger than TMPDIR"
    cat "$src/plain.eon" "$src/plain.eon" |
        TMPDIR=$small "$eon" -q -dc 2>"$work/stderr" | cmp -s - <(cat "$src/plain" "$src/plain") ||
        fail "restored bytes differ or exit status not 0: $(head -c 300 "$work/stderr")"
    expect_listing "$small" ""
    umount "$small"
    unset 'mounts[-1]'

    # Standard input that never ends is told at once, with nothing in TMPDIR: no eon
    # file, or no member after the last one (read no further).
    mount -t tmpfs -o size=1m,mode=0777 tmpfs "$small"
    mounts+=("$small")
    # what comes before the endless rest @ arguments @ status @ stderr line (regex)
    for row in "-@-dc@1@eon: \(stdin\): not an eon file" \
        "$src/plain.eon@-dc@2@eon: \(stdin\): bytes after the compressed data ignored; the rest is not read"; do
        IFS='@' read -r start args expected line <<<"$row"
        begin "endless standard input: tool $args after $start"
        { [ "$start" = - ] || cat "$start"; yes; } | TMPDIR=$small "$eon" "$args" >/dev/null 2>"$work/stderr"
        status=${PIPESTATUS[1]}
        [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"
        grep -Eqx "$line" "$work/stderr" || fail "stderr: $(head -c 300 "$work/stderr")"
        expect_listing "$small" ""
    done
    umount "$small"
    unset 'mounts[-1]'
else
    skip "tmpfs: not root, or mount is not permitted"
fi

# ---- /dev/full -------------------------------------------------------------------
if [ -c /dev/full ]; then
    begin "/dev/full: tool compresses to standard output"
    "$eon" -q -c "$src/plain" >/dev/full 2>/dev/null
    [ $? = 1 ] || fail "exit status not 1"
    begin "/dev/full: tool restores to standard output"
    "$eon" -q -d -c "$src/plain.eon" >/dev/full 2>/dev/null
    [ $? = 1 ] || fail "exit status not 1"
    begin "/dev/full: engine compresses"
    run_engine 103 compress "$src/plain" /dev/full
    begin "/dev/full: engine restores"
    run_engine 206 decompress "$src/plain.eon" /dev/full
    [ -c /dev/full ] || fail "/dev/full is no longer a device"
    expect_inputs_unchanged
else
    skip "/dev/full: not present"
fi

# ---- File-size limits at many lengths ----------------------------------------------
limited=$work/limited
mkdir -p "$limited"
for limit in 0 1 4 16 17 100 512 4095 4096 4097 65535 65536 262143 262144 262145 \
             1000000 $((engine_eon_bytes - 1)) $((eon_bytes - 1)) $((plain_bytes - 1)); do
    # The tool, killed by SIGXFSZ unless it handles it, must leave nothing.
    for direction in compress restore; do
        begin "file size limit $limit: tool, $direction"
        if [ $direction = compress ]; then
            expected=$([ "$limit" -ge "$eon_bytes" ] && echo 0 || echo 1)
            # stderr through a pipe: the limit would cut a message written to a file.
            prlimit --fsize="$limit" "$eon" -q -o "$limited/out" "$src/plain" 2>&1 | cat >"$work/stderr"
        else
            expected=$([ "$limit" -ge "$plain_bytes" ] && echo 0 || echo 1)
            prlimit --fsize="$limit" "$eon" -q -d -o "$limited/out" "$src/plain.eon" 2>&1 | cat >"$work/stderr"
        fi
        status=${PIPESTATUS[0]}
        [ "$status" = "$expected" ] || fail "exit status $status, expected $expected: $(head -c 200 "$work/stderr")"
        if [ "$expected" = 0 ]; then
            expect_listing "$limited" "out "
        else
            expect_listing "$limited" ""
            # The message names the limit and the output.
            if [ $direction = compress ]; then
                why="eon: $src/plain: writing the compressed file failed: $limited/out reached the file-size limit of $limit bytes (ulimit -f) (result 103)"
            else
                why="eon: $src/plain.eon: writing the restored file failed: $limited/out reached the file-size limit of $limit bytes (ulimit -f) (result 206)"
            fi
            grep -Fqx -- "$why" "$work/stderr" || fail "stderr '$(cat "$work/stderr")', expected '$why'"
        fi
        empty_folder "$limited"
    done
    begin "file size limit $limit: engine compresses"
    expected=$([ "$limit" -ge "$engine_eon_bytes" ] && echo 0 || echo 103)
    code=$(prlimit --fsize="$limit" "$engine_run" compress "$src/plain" "$limited/out")
    [ "$code" = "$expected" ] || fail "answered $code, expected $expected"
    expect_listing "$limited" "out "
    if [ "$expected" = 0 ]; then
        expect_hash "$limited/out" "$engine_eon_hash"
    else
        [ ! -s "$limited/out" ] || fail "compression left a non-empty output"
    fi
    begin "file size limit $limit: engine restores over an older file"
    printf '%s' "$older" >"$limited/out"
    code=$(prlimit --fsize="$limit" "$engine_run" decompress "$src/plain.eon" "$limited/out")
    [ "$code" = 206 ] || fail "answered $code, expected 206"
    expect_listing "$limited" "out "
    [ "$(cat "$limited/out")" = "$older" ] || fail "older file changed"
    empty_folder "$limited"
done
# At exactly the output's length everything fits.
begin "file size limit of the eon file's length: tool compresses"
prlimit --fsize="$eon_bytes" "$eon" -q -o "$limited/out" "$src/plain" || fail "exit status $?"
expect_hash "$limited/out" "$eon_hash"
rm -f "$limited/out"
begin "file size limit of the plain file's length: engine restores"
code=$(prlimit --fsize="$plain_bytes" "$engine_run" decompress "$src/plain.eon" "$limited/out")
[ "$code" = 0 ] || fail "answered $code"
expect_hash "$limited/out" "$plain_hash"
rm -f "$limited/out"
expect_inputs_unchanged

# ---- A read-only folder -------------------------------------------------------------
readonly_dir=$work/readonly
mkdir -p "$readonly_dir"
printf '%s' "$older" >"$readonly_dir/plain"
as_user=()
if [ $can_mount = 1 ] && mount --bind "$readonly_dir" "$readonly_dir" 2>/dev/null; then
    mounts+=("$readonly_dir")
    mount -o remount,bind,ro "$readonly_dir" || fail "cannot make the bind mount read-only"
    how="read-only bind mount"
elif ordinary_user; then
    chmod 555 "$readonly_dir"
    how="mode 555"
    if [ ${#as_user[@]} -gt 0 ]; then
        chmod 755 "$work" "$src"
        chmod 644 "$src/plain" "$src/plain.eon"
        how="mode 555 as nobody"
    fi
else
    how=""
    skip "read-only folder: no way to stage one"
fi
if [ -n "$how" ]; then
    # The folder is named once, however many files were bound for it.
    begin "read-only folder ($how): tool compresses"
    "${as_user[@]}" "$eon" -q --output-dir "$readonly_dir" "$src/plain" "$src/plain" 2>"$work/stderr"
    [ $? = 1 ] || fail "exit status not 1"
    grep -Eqx -- "eon: $readonly_dir: the output folder is not writable: (Read-only file system|Permission denied)" "$work/stderr" &&
        [ "$(wc -l <"$work/stderr")" = 1 ] || fail "stderr: $(head -c 300 "$work/stderr")"
    begin "read-only folder ($how): tool restores over an older file (-f)"
    "${as_user[@]}" "$eon" -q -f -d --output-dir "$readonly_dir" "$src/plain.eon" 2>"$work/stderr"
    [ $? = 1 ] || fail "exit status not 1"
    grep -Eqx -- "eon: $readonly_dir: the output folder is not writable: (Read-only file system|Permission denied)" "$work/stderr" ||
        fail "stderr: $(head -c 300 "$work/stderr")"
    begin "read-only folder ($how): engine compresses"
    code=$("${as_user[@]}" "$engine_run" compress "$src/plain" "$readonly_dir/plain.eon")
    [ "$code" = 105 ] || fail "answered $code, expected 105"
    begin "read-only folder ($how): engine restores over an older file"
    code=$("${as_user[@]}" "$engine_run" decompress "$src/plain.eon" "$readonly_dir/plain")
    [ "$code" = 203 ] || fail "answered $code, expected 203"
    expect_listing "$readonly_dir" "plain "
    [ "$(cat "$readonly_dir/plain")" = "$older" ] || fail "older file changed"
    if [ "$how" = "read-only bind mount" ]; then
        # An input that cannot be removed: the output is complete all the same.
        begin "read-only folder ($how): tool with --rm on an input it cannot remove"
        cp "$src/plain.eon" "$work/ro-input.eon"
        umount "$readonly_dir"
        cp "$work/ro-input.eon" "$readonly_dir/kept.eon"
        mount --bind "$readonly_dir" "$readonly_dir" && mount -o remount,bind,ro "$readonly_dir"
        rm -f "$work/ro-input.eon"
        mkdir -p "$work/ro-out"
        "$eon" -q --rm -d --output-dir "$work/ro-out" "$readonly_dir/kept.eon" 2>/dev/null
        status=$?
        [ "$status" != 0 ] || fail "exit status 0 though the input could not be removed"
        expect_hash "$work/ro-out/kept" "$plain_hash"
        expect_hash "$readonly_dir/kept.eon" "$eon_hash"
        expect_listing "$work/ro-out" "kept "
        umount "$readonly_dir"
        rm -f "$readonly_dir/kept.eon"
        unset 'mounts[-1]'
    fi
    expect_inputs_unchanged
fi

# ---- A folder that can be written but not read (mode 333) ------------------------------
# The output is renamed into place and the input may go (--rm); only the flush of the
# folder's entry cannot open the folder for reading, which must not turn that success
# into a failure (nor leave the input beside a complete output, refused on a re-run).
write_only=$work/write-only
if ordinary_user; then
    how="as $([ ${#as_user[@]} -gt 0 ] && echo nobody || id -un)"
    # file in the input folder @ eon arguments @ output name @ its hash
    for row in "plain@@plain.eon@$eon_hash" "plain.eon@-d@plain@$plain_hash"; do
        IFS='@' read -r file args output hash <<<"$row"
        begin "write-only output folder ($how): tool with --rm $args"
        mkdir -p "$write_only/in" "$write_only/out"
        cp "$src/$file" "$write_only/in/$file"
        if [ ${#as_user[@]} -gt 0 ]; then
            chmod 755 "$work"
            chown -R nobody:nogroup "$write_only"
        fi
        chmod 333 "$write_only/out"
        # shellcheck disable=SC2086 # an empty argument must vanish
        "${as_user[@]}" "$eon" -q --rm $args --output-dir "$write_only/out" "$write_only/in/$file" 2>"$work/stderr"
        status=$?
        [ "$status" = 0 ] || fail "exit status $status, expected 0: $(head -c 300 "$work/stderr")"
        chmod 755 "$write_only/out"
        expect_listing "$write_only/out" "$output "
        expect_hash "$write_only/out/$output" "$hash"
        expect_listing "$write_only/in" ""
        rm -rf "$write_only"
    done
    expect_inputs_unchanged
else
    skip "write-only folder: no ordinary user to run as"
fi

# ---- A missing folder -----------------------------------------------------------------
missing=$work/missing
begin "missing folder: tool compresses"
run_cli 1 -o "$missing/plain.eon" "$src/plain"
begin "missing folder: tool restores"
run_cli 1 -d --output-dir "$missing" "$src/plain.eon"
begin "missing folder: engine compresses"
run_engine 105 compress "$src/plain" "$missing/plain.eon"
begin "missing folder: engine restores"
run_engine 203 decompress "$src/plain.eon" "$missing/plain"
[ ! -e "$missing" ] || fail "the missing folder was made"
expect_inputs_unchanged

# ---- The input changing between the passes of compression ---------------------------------
engine_on_changing_input

# ---- Damaged data restored into a pipe ---------------------------------------------------------
# A pipe is written in place: the chunks that passed the check before the damaged one
# reached it and stay there, and nothing of the damaged one; the result is still 208.
# The tool's -dc streams the same way and fails with status 1. (The input has two chunks of
# the check: the second one is changed.)
damaged=$work/damaged
mkdir -p "$damaged"
cp "$src/plain.eon" "$damaged/in.eon"
printf '\xff' | dd of="$damaged/in.eon" bs=1 seek=$((eon_bytes - 20000)) conv=notrunc 2>/dev/null
mkfifo "$damaged/pipe"
begin "damaged data: engine restores into a pipe"
cat "$damaged/pipe" >"$damaged/got" &
reader=$!
code=$("$engine_run" decompress "$damaged/in.eon" "$damaged/pipe")
wait $reader
[ "$code" = 208 ] || fail "answered $code, expected 208"
got_bytes=$(stat -c %s "$damaged/got")
[ "$got_bytes" -ge 1048576 ] && [ "$got_bytes" -lt "$plain_bytes" ] ||
    fail "the pipe got $got_bytes bytes, expected the first chunk (1048576) and less than all"
cmp -s -n "$got_bytes" "$damaged/got" "$src/plain" || fail "the pipe got other bytes than the input's"
begin "damaged data: tool restores to standard output"
"$eon" -q -dc "$damaged/in.eon" >"$damaged/stdout" 2>/dev/null
[ $? = 1 ] || fail "exit status not 1"
cmp -s "$damaged/stdout" "$damaged/got" || fail "standard output got other bytes than the engine's pipe"
begin "damaged data: engine restores over an older file"
printf '%s' "$older" >"$damaged/out"
run_engine 208 decompress "$damaged/in.eon" "$damaged/out"
[ "$(cat "$damaged/out")" = "$older" ] || fail "older file changed"
expect_listing "$damaged" "got in.eon out pipe stdout "
expect_inputs_unchanged

# ---- Input and output being one file ---------------------------------------------------------
same=$work/same
mkdir -p "$same"
cp "$src/plain" "$same/plain"
cp "$src/plain.eon" "$same/plain.eon"
ln "$same/plain" "$same/plain-link"
ln "$same/plain.eon" "$same/plain-link.eon"
ln -s plain "$same/plain-symlink"
ln -s plain.eon "$same/plain-symlink.eon"
begin "same file: tool compresses onto its input (-f)"
run_cli 1 -f -o "$same/plain" "$same/plain"
begin "same file: tool compresses onto a hard link of its input (-f)"
run_cli 1 -f -o "$same/plain-link" "$same/plain"
begin "same file: tool restores onto its input (-f)"
run_cli 1 -f -d -o "$same/plain.eon" "$same/plain.eon"
begin "same file: tool restores onto a hard link of its input (-f)"
run_cli 1 -f -d -o "$same/plain-link.eon" "$same/plain.eon"
begin "same file: tool compresses onto its input through another spelling (-f)"
run_cli 1 -f -o "$same/../same/plain" "$same/plain"
begin "same file: tool compresses onto a symbolic link to its input (-f)"
run_cli 1 -f -o "$same/plain-symlink" "$same/plain"
begin "same file: tool restores onto a symbolic link to its input (-f)"
run_cli 1 -f -d -o "$same/plain-symlink.eon" "$same/plain.eon"
begin "same file: engine compresses onto a symbolic link to its input"
run_engine 107 compress "$same/plain" "$same/plain-symlink"
begin "same file: engine restores onto a symbolic link to its input"
run_engine 207 decompress "$same/plain.eon" "$same/plain-symlink.eon"
begin "same file: engine compresses onto its input"
run_engine 107 compress "$same/plain" "$same/plain"
begin "same file: engine compresses onto a hard link"
run_engine 107 compress "$same/plain" "$same/plain-link"
begin "same file: engine restores onto its input"
run_engine 207 decompress "$same/plain.eon" "$same/plain.eon"
begin "same file: engine restores onto a hard link"
run_engine 207 decompress "$same/plain.eon" "$same/plain-link.eon"
expect_hash "$same/plain" "$plain_hash"
expect_hash "$same/plain.eon" "$eon_hash"
expect_listing "$same" "plain plain-link plain-link.eon plain-symlink plain-symlink.eon plain.eon "
expect_inputs_unchanged

# ---- An interrupt during a long write -----------------------------------------------------------
# A sparse input of 1 GiB with two byte values: about 128 MiB of output to write.
long=$work/long
mkdir -p "$long"
printf 'ab' >"$long/big"
truncate -s 1G "$long/big"
big_hash=$(hash_of "$long/big")
# writing_a_file PID -- the process holds a regular file of more than 64 KiB open
# for writing, beyond its standard descriptors.
writing_a_file() {
    local fd flags
    for fd in /proc/"$1"/fd/*; do
        case ${fd##*/} in 0 | 1 | 2) continue ;; esac
        [ -f "$fd" ] && [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -gt 65536 ] || continue
        flags=$(awk '/^flags:/ { print $2 }' "/proc/$1/fdinfo/${fd##*/}" 2>/dev/null)
        [ -n "$flags" ] && (((8#$flags & 3) != 0)) && return 0
    done
    return 1
}
interrupt() {  # SIGNAL EXTRA-ARGS... -- starts the tool, signals it mid-write
    local signal=$1 pid status waited=0
    shift
    # SIGINT and SIGQUIT at their defaults: a script's background job ignores them,
    # and the tool leaves a signal ignored at start ignored.
    (trap - INT QUIT; exec "$eon" -q "$@" 2>/dev/null) &
    pid=$!
    # Mid-write: the output the tool writes (one without a name yet, or under a name
    # of its own) has begun to grow.
    while [ $waited -lt 3000 ]; do
        if writing_a_file "$pid"; then break; fi
        sleep 0.01
        waited=$((waited + 1))
    done
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    echo "$status"
}
for signal in INT TERM HUP; do
    number=$(kill -l "$signal")
    begin "SIG$signal while compressing"
    status=$(interrupt "$signal" --output-dir "$long" "$long/big")
    if [ "$status" = 0 ]; then
        skip "SIG$signal while compressing: the write ended before the signal"
        rm -f "$long/big.eon"
    else
        [ "$status" = $((128 + number)) ] || fail "exit status $status, expected $((128 + number))"
        expect_listing "$long" "big "
    fi
done
begin "SIGINT while compressing with --rm"
status=$(interrupt INT --rm --output-dir "$long" "$long/big")
if [ "$status" = 0 ]; then
    skip "SIGINT with --rm: the write ended before the signal"
    rm -f "$long/big.eon"
    printf 'ab' >"$long/big"
    truncate -s 1G "$long/big"
else
    expect_listing "$long" "big "
fi
expect_hash "$long/big" "$big_hash"

# Restoring 1 GiB from its eon file (128 MiB), interrupted the same way.
restore=$work/restore
mkdir -p "$restore"
"$engine_run" compress "$long/big" "$restore/big.eon" >/dev/null
rm -f "$long/big"
mv "$restore/big.eon" "$long/big.eon"
big_eon_hash=$(hash_of "$long/big.eon")
for args in "-d" "-d --rm"; do
    begin "SIGINT while restoring ($args)"
    # shellcheck disable=SC2086
    status=$(interrupt INT $args --output-dir "$long" "$long/big.eon")
    if [ "$status" = 0 ]; then
        skip "SIGINT while restoring ($args): the write ended before the signal"
        break
    fi
    [ "$status" = 130 ] || fail "exit status $status, expected 130"
    expect_listing "$long" "big.eon "
    expect_hash "$long/big.eon" "$big_eon_hash"
done
expect_inputs_unchanged

fault_summary "fault injection"
