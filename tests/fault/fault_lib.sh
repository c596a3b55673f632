# fault_lib.sh -- sourced by the fault-injection scripts: a scratch folder removed
# (with the mounts made in it) at exit, the case bookkeeping, folder listings and
# hashes, and the test whether this process may mount a tmpfs.
#
# fault_start_work NAME sets `work`; push each mount point onto `mounts`.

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
