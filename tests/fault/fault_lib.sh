# fault_lib.sh -- sourced by the fault-injection scripts: a scratch folder removed
# (with the mounts made in it) at exit, the case bookkeeping, folder listings and
# hashes, the test whether this process may mount a tmpfs, and the engine's cases
# that every build runs alike (a filling tmpfs, an input changing between passes).
#
# fault_start_work NAME sets `work`; push each mount point onto `mounts`. The engine
# cases call the script's own `run_engine EXPECTED OPERATION IN OUT [CHANGE]` and
# `expect_inputs_unchanged`, and read `src` (plain, plain.eon), `eon_bytes` and `older`.

# The tool's messages in English, which the cases compare, whatever the caller's
# locale.
unset LC_ALL
export LC_MESSAGES=C

fault_start_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    mounts=()
    trap fault_cleanup EXIT
}

fault_cleanup() {
    local m
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}

cases=0
failures=0
skips=0
fail() {
    echo "FAIL: $current: $*"
    failures=$((failures + 1))
}
skip() {
    echo "skip: $*"
    skips=$((skips + 1))
}
begin() {
    current=$1
    cases=$((cases + 1))
}

hash_of() { sha256sum "$1" | cut -d' ' -f1; }

# Names in a folder, hidden ones included, sorted, on one line.
listing() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '); }

# expect_listing FOLDER "NAMES..." -- the folder holds exactly these names.
expect_listing() {
    local got
    got=$(listing "$1")
    [ "$got" = "$2" ] || fail "folder $1 holds '$got', expected '$2'"
}

# Sets can_mount to 1 when this process may mount a tmpfs (root, and mount works).
probe_tmpfs_mount() {
    can_mount=0
    if [ "$(id -u)" = 0 ]; then
        mkdir -p "$work/probe"
        if mount -t tmpfs -o size=4k tmpfs "$work/probe" 2>/dev/null; then
            umount "$work/probe"
            can_mount=1
        fi
    fi
}

# each_small_tmpfs CASES -- mounts a tmpfs at $work/small with room for one page, for
# the header and some blocks, and for half the eon file, runs CASES ROOM FOLDER on
# each, unmounts it and checks the inputs. Only where probe_tmpfs_mount allowed it.
each_small_tmpfs() {
    local cases_of=$1 room small=$work/small
    mkdir -p "$small"
    for room in 4k 64k $((eon_bytes / 2048))k; do
        mount -t tmpfs -o size=$room,mode=0755 tmpfs "$small"
        mounts+=("$small")
        "$cases_of" "$room" "$small"
        umount "$small"
        unset 'mounts[-1]'
        expect_inputs_unchanged
    done
}

# engine_on_small_tmpfs ROOM FOLDER -- a full disk: compression leaves the empty file
# its contract promises (103), a failed restore keeps the older file in place (206).
engine_on_small_tmpfs() {
    local room=$1 small=$2
    begin "tmpfs of $room: engine compresses"
    run_engine 103 compress "$src/plain" "$small/plain.eon"
    expect_listing "$small" "plain.eon "
    [ ! -s "$small/plain.eon" ] || fail "compression left a non-empty output"
    rm -f "$small/plain.eon"
    begin "tmpfs of $room: engine restores over an older file"
    printf '%s' "$older" >"$small/plain"
    run_engine 206 decompress "$src/plain.eon" "$small/plain"
    expect_listing "$small" "plain "
    [ "$(cat "$small/plain")" = "$older" ] || fail "older file changed"
}

# The input shrinking, growing or changing between the passes of compression is
# refused (106, an empty output); the same counts in another order give a consistent
# file of the new bytes.
engine_on_changing_input() {
    local changing=$work/changing change expected threads
    mkdir -p "$changing"
    # One thread, and three over the input's two chunks (each chunk counted again).
    for change in shrink grow other reorder shrink:3 grow:3 other:3 reorder:3; do
        begin "input changes between passes ($change)"
        cp "$src/plain" "$changing/in"
        expected=106
        [ "${change%:*}" = reorder ] && expected=0
        threads=1
        [ "${change#*:}" != "$change" ] && threads=${change#*:}
        run_engine $expected compress "$changing/in" "$changing/in.eon" "${change%:*}" $threads
        expect_listing "$changing" "in in.eon "
        if [ $expected = 0 ]; then
            run_engine 0 decompress "$changing/in.eon" "$changing/back"
            cmp -s "$changing/back" "$changing/in" || fail "restored bytes differ from the changed input"
        else
            [ ! -s "$changing/in.eon" ] || fail "compression left a non-empty output"
        fi
        rm -f "$changing"/*
    done
    expect_inputs_unchanged
}

# Sets as_user to what runs a program as an ordinary user, for the cases that root's
# privileges would hide (it reads and writes any folder): nothing when this process
# is not root, setpriv as nobody when it is. False when root has no such way.
ordinary_user() {
    as_user=()
    [ "$(id -u)" != 0 ] && return 0
    id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null || return 1
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
}

# Prints the closing line (LABEL: N cases, N failed, N skipped); true when none failed.
fault_summary() {
    echo "$1: $cases cases, $failures failed, $skips skipped"
    [ "$failures" = 0 ]
}
