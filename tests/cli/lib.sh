# lib.sh -- shared by the command-line tool's test groups (sourced, not run).
#
# A group script is started as `bash GROUP.sh PATH_TO_EON DATA_DIR`. It gets a
# private work folder (removed at exit), so groups run in parallel; each case makes
# a folder of its own with new_case. TMPDIR points into the work folder, so a copy
# of standard input or an output the tool forgets shows up in expect_no_leftovers.
#
# One switch for the platform: EON_TEST_PLATFORM=windows (set by the win32 build's
# ctest) says that PATH_TO_EON runs eon.exe under Wine. A group lists the cases that
# mean nothing on Windows in WINDOWS_SKIPS, "case name (a glob)@why", and new_case
# (or catch_midway) answers 1 for them there, after saying so.
set -u
set -o pipefail  # a pipe fails when the tool in it fails
# The tool speaks the language that LC_ALL, LC_MESSAGES or LANG names: the groups read
# its English texts whatever the caller's locale, and a case that wants Japanese sets
# LC_MESSAGES itself.
unset LC_ALL
export LC_MESSAGES=C

EON=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DATA=$(cd "$2" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/eon-cli-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp"
mkdir "$TMPDIR"
OUT="$WORK/stdout"   # the last run's standard output
ERR="$WORK/stderr"   # the last run's standard error
FAILED=0
CASES=0
SKIPPED=0
CASE=none
ON_WINDOWS=no
[ "${EON_TEST_PLATFORM:-}" = windows ] && ON_WINDOWS=yes
WINDOWS_SKIPS=()
# The source tree, for the groups that hold the manual page and the README to what
# the tool does.
SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
MANUAL="$SOURCE/cli/eon.1"

# The folder where the tool keeps the copy of standard input and compressed data
# bound for standard output: TMPDIR, or under Wine the prefix's temporary folder,
# which Windows programs take from TMP and TEMP.
if [ "$ON_WINDOWS" = yes ]; then
    . "$SOURCE/scripts/wine-env.sh"
    TOOL_TMPDIR="$(eon_wine_root_for "$EON")/prefix/drive_c/users/$(id -un)/Temp"
    mkdir -p "$TOOL_TMPDIR"
    rm -rf "$TOOL_TMPDIR"/eon-*  # what an earlier, failed run left there
else
    TOOL_TMPDIR=$TMPDIR
fi
TOOL_TMPDIR_REAL=$(cd "$TOOL_TMPDIR" && pwd -P)

# skipped_here NAME: true, after saying so, when NAME matches one of the group's
# WINDOWS_SKIPS and the tool under test is eon.exe.
skipped_here() {
    local entry
    [ "$ON_WINDOWS" = yes ] || return 1
    for entry in "${WINDOWS_SKIPS[@]}"; do
        # shellcheck disable=SC2053 # the entry is a glob on purpose
        if [[ "$1" == ${entry%%@*} ]]; then
            echo "skip [$1] on Windows: ${entry#*@}"
            SKIPPED=$((SKIPPED + 1))
            return 0
        fi
    done
    return 1
}

# new_case NAME: a fresh, empty folder for one case, made the current folder.
# Answers 1, making nothing, for a case skipped here (skipped_here).
new_case() {
    CASE=$1
    skipped_here "$1" && return 1
    CASES=$((CASES + 1))
    mkdir -p "$WORK/case/$CASES"
    cd "$WORK/case/$CASES" || exit 1
}

fail() {
    echo "FAIL [$CASE]: $*"
    if [ -s "$ERR" ]; then sed 's/^/    stderr: /' "$ERR" | head -5; fi
    FAILED=$((FAILED + 1))
}

# run ARGS...: runs eon with stdin from /dev/null; sets STATUS.
run() {
    "$EON" "$@" </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
}

# run_with_input FILE ARGS...: the same with stdin from FILE.
run_with_input() {
    local input=$1
    shift
    "$EON" "$@" <"$input" >"$OUT" 2>"$ERR"
    STATUS=$?
}

# as_user COMMAND...: runs COMMAND where file permissions count: as nobody when
# root (who may read and write anything), as it is otherwise.
as_user() {
    if [ "$(id -u)" != 0 ]; then
        "$@"
        return
    fi
    chmod 755 "$WORK" "$WORK/case" .  # the case folder must be reachable
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
}

expect_status() {
    [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1"
}

# expect_err_line REGEX: some line of stderr matches the whole extended regex.
expect_err_line() {
    grep -Eqx -- "$1" "$ERR" || fail "no stderr line matches '$1'"
}

expect_out_line() {
    grep -Eqx -- "$1" "$OUT" || fail "no stdout line matches '$1' (stdout: $(head -c 200 "$OUT"))"
}

expect_no_stderr() {
    [ ! -s "$ERR" ] || fail "unexpected stderr"
}

expect_no_stdout() {
    [ ! -s "$OUT" ] || fail "unexpected stdout: $(head -c 200 "$OUT")"
}

expect_file() {
    [ -f "$1" ] || fail "missing file '$1'"
}

expect_no_file() {
    [ ! -e "$1" ] || fail "'$1' should not exist"
}

# expect_same A B: the two files hold the same bytes.
expect_same() {
    cmp -s -- "$1" "$2" || fail "'$1' and '$2' differ"
}

# expect_listing "NAMES": the current folder holds exactly these entries (sorted,
# hidden ones included), so no output, partial file or temporary folder is left.
expect_listing() {
    local actual
    actual=$(ls -A | sort | tr '\n' ' ')
    [ "$actual" = "$1 " ] || fail "folder holds '$actual', expected '$1 '"
}

# expect_no_leftovers: nothing is left in TMPDIR (the copy of standard input, data
# bound for standard output).
expect_no_leftovers() {
    [ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
    [ -z "$(cd "$TOOL_TMPDIR" && compgen -G 'eon-*')" ] ||
        fail "left in $TOOL_TMPDIR: $(cd "$TOOL_TMPDIR" && compgen -G 'eon-*' | tr '\n' ' ')"
}

# first_written_file PID [TEST]: echoes a temporary file of eon's in the current
# folder (or below it) or in TOOL_TMPDIR that process PID holds open: one without a
# name yet, or with one of eon's temporary names (an output being written, or the
# copy of standard input), never an output that has its name already; or else
# such a named file there that PID does not hold itself (eon.exe under Wine, whose
# files the Wine server may hold). The file passes test TEST (-s, holding data,
# unless told otherwise: -e). One process a call (find), so that a loop of calls
# sees the file early.
first_written_file() {
    local test=${2:--s} here number target f
    here=$(pwd -P)
    while read -r number target; do
        case $target in "$here"/* | "$TOOL_TMPDIR_REAL"/*) ;; *) continue ;; esac
        case ${target##*/} in *" (deleted)" | .*.eon-unfinished-* | eon-std*-*) ;; *) continue ;; esac
        if [ "$test" "/proc/$1/fd/$number" ]; then
            echo "$target"
            return 0
        fi
    done < <(find "/proc/$1/fd" -mindepth 1 -printf '%f %l\n' 2>/dev/null)
    for f in ./.*.eon-unfinished-* "$TOOL_TMPDIR"/eon-std*-*; do
        if [ "$test" "$f" ]; then
            echo "$f"
            return 0
        fi
    done
    return 1
}

# stop_midway ACTION ARGS...: runs eon with ARGS in the background (stdin from
# /dev/null, stdout to $OUT, stderr to $ERR) and, once it writes a file that holds
# data (first_written_file), stops it, evaluates the shell command ACTION (TOOL_PID
# is the tool's process id), lets it go on and waits for it. Sets STATUS, SEEN to
# the file it saw (empty when the tool had ended first), and LISTED to what the
# current folder and TOOL_TMPDIR held while it was stopped. The tool starts with
# SIGINT and SIGQUIT at their defaults (a script's background job would ignore
# them) and with the signals named in IGNORED_SIGNALS ignored, as nohup or a script
# would leave them.
stop_midway() {
    local action=$1
    shift
    # shellcheck disable=SC2086 # the list of signals is split on purpose
    (
        trap - INT QUIT
        [ -z "${IGNORED_SIGNALS:-}" ] || trap '' ${IGNORED_SIGNALS}
        exec "$EON" "$@" </dev/null >"$OUT" 2>"$ERR"
    ) &
    TOOL_PID=$!
    while kill -0 "$TOOL_PID" 2>/dev/null && ! first_written_file "$TOOL_PID" >/dev/null; do :; done
    kill -STOP "$TOOL_PID" 2>/dev/null
    SEEN=$(first_written_file "$TOOL_PID")
    LISTED="$(ls -A | sort | tr '\n' ' ')| $(ls -A "$TOOL_TMPDIR" | tr '\n' ' ')"
    eval "$action"
    kill -CONT "$TOOL_PID" 2>/dev/null
    { wait "$TOOL_PID"; } 2>/dev/null  # no job-control notice from the shell
    STATUS=$?
}

# catch_midway NAME SIZE SETUP ACTION ARGS...: stop_midway in a new case NAME whose
# folder SETUP fills (with inputs of $size bytes, SIZE at first). When the tool was
# done before it was caught, the input was too small for this machine: the case is
# repeated with one twice as large, up to three times. Answers 1 for a case skipped
# here.
catch_midway() {
    local name=$1 setup=$3 action=$4 attempt
    size=$2
    shift 4
    skipped_here "$name" && return 1
    for attempt in 1 2 3; do
        new_case "$name (attempt $attempt)"
        eval "$setup"
        stop_midway "$action" "$@"
        [ -z "$SEEN" ] || return 0
        size=$((size * 2))
    done
    fail "never caught the output being written"
}

# Samples. Text compresses well; random bytes and all 256 values exercise the
# whole byte range.
make_text() {  # FILE BYTES
    yes 'The quick brown fox; 0123456789 jumps over the lazy dog.' | head -c "$2" >"$1"
}
make_random() {  # FILE BYTES
    head -c "$2" /dev/urandom >"$1"
}
make_all_bytes() {  # FILE
    local i
    for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$1"
}

# make_eon FILE BYTES: a text sample compressed into FILE (any name).
make_eon() {
    local sample="$WORK/sample.$$.$CASES"
    make_text "$sample" "$2"
    "$EON" -c "$sample" >"$1" || fail "could not make the eon file $1"
    rm -f "$sample"
}

# text_of FILE: a text the tool wrote, with Windows' path separators as "/", so that
# the paths it names compare with those the cases spell.
text_of() {
    if [ "$ON_WINDOWS" = yes ]; then tr '\\' / <"$1"; else cat "$1"; fi
}

# render_manual: the manual page as plain text, without bold or underline, each
# paragraph on one line and nothing hyphenated, so that words can be compared.
render_manual() {
    groff -man -Tutf8 -P-cbou -rLL=400n -rHY=0 "$MANUAL"
}

# manual_section HEADING: the lines of one section of render_manual's text (stdin).
manual_section() {
    awk -v heading="$1" '/^[^ ]/ { inside = ($0 == heading); next } inside'
}

# readme_section HEADING: the lines of one "## HEADING" section of the README.
readme_section() {
    awk -v heading="## $1" '/^## / { inside = ($0 == heading); next } inside' "$SOURCE/README.md"
}

# tree FOLDER: every entry below FOLDER, one a line, sorted: "PATH/" for a folder,
# "PATH -> TARGET" for a symbolic link, "PATH" for anything else.
tree() {
    [ -d "$1" ] || return 0
    (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o \( -type l -printf '%P -> %l\n' \) \
        -o -printf '%P\n') | LC_ALL=C sort
}

# with_folders ENTRY...: the entries (read as tree writes them), and each folder that
# holds one, as tree shows a folder.
with_folders() {
    local entry path
    for entry in "$@"; do
        echo "$entry"
        path=${entry%% -> *}
        path=${path%/}
        while [ "${path%/*}" != "$path" ]; do
            path=${path%/*}
            echo "$path/"
        done
    done | LC_ALL=C sort -u
}

# expect_installed_tool BIN: the eon, eoncat and uneon of folder BIN (an installed
# tool) print the version of the tool under test, compress, restore to standard
# output and restore, in the current folder.
expect_installed_tool() {
    "$1/eon" -V >"$OUT" 2>"$ERR" || fail "the installed eon -V failed"
    "$EON" -V >"$WORK/version"
    expect_same "$OUT" "$WORK/version"
    make_text sample.txt 5000
    cp sample.txt original.txt
    "$1/eon" sample.txt 2>"$ERR" && "$1/eoncat" sample.txt.eon >restored.txt 2>"$ERR" ||
        fail "the installed eon and eoncat do not round-trip"
    expect_same original.txt restored.txt
    rm sample.txt
    "$1/uneon" sample.txt.eon 2>"$ERR" || fail "the installed uneon does not restore"
    expect_same original.txt sample.txt
}

# options_named: the options a text (stdin) names, one a line, sorted: words that
# begin with one or two dashes after a space, a comma, a parenthesis, a backtick or
# a table bar; a cluster such as -dc stands for -d and -c.
options_named() {
    local word letters i
    grep -Eo -- '(^|[][ ,(`|])--?[a-zA-Z][a-zA-Z0-9-]*' | sed -E 's/^[^-]*//' |
        while read -r word; do
            if [ "${word#--}" != "$word" ]; then
                echo "$word"
            else
                letters=${word#-}
                for ((i = 0; i < ${#letters}; i++)); do echo "-${letters:i:1}"; done
            fi
        done | sort -u
}

finish() {
    if [ "$FAILED" -ne 0 ]; then
        echo "$FAILED failure(s) in $CASES case(s)"
        exit 1
    fi
    if [ "$SKIPPED" -gt 0 ]; then
        echo "$CASES case(s) passed, $SKIPPED skipped on Windows"
    else
        echo "$CASES case(s) passed"
    fi
    exit 0
}
