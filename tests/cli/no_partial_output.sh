# No partial or empty output after a failure: a truncated eon file, a compressor
# refusal, a full disk (/dev/full), an interrupt while the output is being written
# (also one the tool is blocked in a write or a read for), a run killed outright;
# an existing file that -f would have replaced survives all of them. An output has
# no name while it is written where the system allows (Linux), and one of eon's own
# otherwise; no run removes what another made.
. "$(dirname "$0")/lib.sh"

make_text "$WORK/a.txt" 200000
"$EON" -c "$WORK/a.txt" >"$WORK/a.txt.eon"
head -c 5000 "$WORK/a.txt.eon" >"$WORK/cut.eon"

# name @ setup @ shell command @ status @ stderr line (regex) @ entries afterwards
# [@ a file that must still hold "old"]
cases=(
    "truncated restore@cp \$WORK/cut.eon .@\"\$EON\" -d cut.eon@1@eon: cut.eon: .* \\(result 205\\)@cut.eon"
    "a second member cut short@cat \$WORK/a.txt.eon \$WORK/cut.eon >two.eon@\"\$EON\" -d two.eon@1@eon: two.eon: .* \\(result 205\\)@two.eon"
    "truncated restore keeps the old file@cp \$WORK/cut.eon .; echo old >cut@\"\$EON\" -d -f cut.eon@1@eon: cut.eon: .* \\(result 205\\)@cut cut.eon@cut"
    "refused compression keeps the old file@printf zzzz >z; echo old >z.eon@\"\$EON\" -f z@2@eon: z: .* \\(result 101\\)@z z.eon@z.eon"
    "compress to a full disk@cp \$WORK/a.txt .@\"\$EON\" -c a.txt >/dev/full@1@eon: a.txt: cannot write to standard output: No space left on device \\(result 103\\)@a.txt"
    "restore to a full disk@cp \$WORK/a.txt.eon .@\"\$EON\" -dc a.txt.eon >/dev/full@1@eon: a.txt.eon: cannot write to standard output: No space left on device \\(result 206\\)@a.txt.eon"
    "stdin to a full disk@cp \$WORK/a.txt .@\"\$EON\" <a.txt >/dev/full@1@eon: \\(stdin\\): cannot write to standard output: .*@a.txt"
    "--help to a full disk@cp \$WORK/a.txt .@\"\$EON\" --help >/dev/full@1@eon: \\(stdout\\): write error: No space left on device@a.txt"
    "--version to a full disk@cp \$WORK/a.txt .@\"\$EON\" --version >/dev/full@1@eon: \\(stdout\\): write error: No space left on device@a.txt"
)
WINDOWS_SKIPS=(
    "*SIGTERM*@Wine ends the process itself on SIGTERM, as Windows ends one by TerminateProcess; Ctrl-C (SIGINT under Wine) is the interrupt a Windows program can act on"
    "*SIGHUP*@Wine ends the process itself on SIGHUP; a closed console (CTRL_CLOSE_EVENT) is its Windows counterpart, which Wine cannot send from outside"
    "*SIGQUIT*@Windows has no SIGQUIT; Ctrl-Break takes its place, which Wine cannot send from outside"
    "*SIGXCPU*@Windows has no CPU-time limit"
    "*SIGINT ignored at start*@a signal ignored by the Linux parent does not reach a Windows program; a process started with Ctrl-C disabled is Windows' own form"
    "*while the * is flushed@strace sees Wine's system calls, not eon.exe's own flush points"
    "*in another PID namespace*@Windows has no PID namespaces"
    "*the folder refuses unnamed files*@unnamed files are Linux's; eon.exe always names its outputs (marked for deletion until complete)"
    "*stopped reading*@under Wine Ctrl-C does not end a write blocked on a pipe (a console sends Ctrl-C to the reader too, whose leaving ends the write)"
    "*silent standard input*@Wine ends the process itself on SIGHUP"
    "interrupt while reading standard input: -dc@Wine cancels no blocked read of a pipe (Windows does: the Ctrl-C handler calls CancelSynchronousIo on the reading thread), so the read ends only with the pipe"
)
for row in "${cases[@]}"; do
    IFS='@' read -r name setup command status line listing old <<<"$row"
    new_case "$name" || continue
    eval "$setup"
    eval "$command" </dev/null 2>"$ERR"
    STATUS=$?
    expect_status "$status"
    expect_err_line "$line"
    expect_listing "$listing"
    [ -z "$old" ] || grep -qx old "$old" || fail "the old $old was changed"
    expect_no_leftovers
done

# Interrupts. The tool runs in the background; once a staged output of some size
# exists it is stopped, sent the signal and continued. If it had already finished
# by then, the case is repeated with a larger input (catch_midway). A signal that
# was ignored when the tool started (nohup, a script's background job) stays
# ignored: the work goes on to the end.
ulimit -c 0  # SIGQUIT and SIGXCPU end the tool with a core dump otherwise

# name @ signal @ setup of a folder with "input" @ eon arguments @ status by signal
# @ entries afterwards @ a file that must still hold "old" (or nothing) @ signals
# ignored at start
interrupts=(
    "compress, SIGINT@INT@make_text input \$size@input@130@input"
    "compress over an old file, SIGTERM@TERM@make_text input \$size; echo old >input.eon@-f input@143@input input.eon@input.eon"
    "restore, SIGINT@INT@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain@-d input.eon@130@input.eon"
    "restore over an old file, SIGHUP@HUP@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain; echo old >input@-d -f input.eon@129@input input.eon@input"
    "compress, SIGQUIT@QUIT@make_text input \$size@input@131@input"
    "restore, SIGXCPU (a CPU-time limit)@XCPU@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain@-d input.eon@152@input.eon"
    "compress, SIGHUP ignored at start (nohup)@HUP@make_text input \$size@input@0@input input.eon@@HUP"
    "restore, SIGINT ignored at start (a script's background job)@INT@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain@-d input.eon@0@input input.eon@@INT QUIT"
    "compress, SIGTERM ignored at start@TERM@make_text input \$size; echo old >input.eon@-f input@0@input input.eon@@TERM"
)
for row in "${interrupts[@]}"; do
    IFS='@' read -r name signal setup arguments status listing old ignored <<<"$row"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    IGNORED_SIGNALS=$ignored catch_midway "$name" 50000000 "$setup" "kill -$signal \$TOOL_PID" $arguments ||
        continue
    [ -z "${VERBOSE_CASES:-}" ] || echo "$name: stopped while $SEEN was being written"
    # On Linux the output being written has no name yet: nothing of it shows, beside
    # the output or in TMPDIR (eon.exe's has a hidden name of its own meanwhile).
    case "$LISTED" in
    .* | *" ".* | *"| "?*) [ "$ON_WINDOWS" = yes ] || fail "while it was written, folder | TMPDIR held '$LISTED'" ;;
    esac
    expect_status "$status"
    expect_listing "$listing"
    [ -z "$old" ] || grep -qx old "$old" || fail "the old $old was changed"
    expect_no_leftovers
done

# An interrupt at a chosen system call, delivered by strace: during the flush of the
# output before the rename (the run stops: input kept, no output), and during the
# flush of the folder after it (the output is in place: the run finishes). Never both.
# name @ setup @ eon arguments @ system call @ which call of it @ status @ entries
# afterwards
at_call=(
    "compress --rm, SIGINT while the output is flushed@make_text input 300000@--rm input@fsync@1@130@input"
    "compress --rm, SIGINT while the folder is flushed@make_text input 300000@--rm input@fsync@2@0@input.eon"
    "restore --rm, SIGINT while the output is flushed@make_eon input.eon 300000@-d --rm input.eon@fsync@1@130@input.eon"
    "restore --rm, SIGINT while the folder is flushed@make_eon input.eon 300000@-d --rm input.eon@fsync@2@0@input"
)
if strace -o /dev/null true 2>/dev/null; then
    for row in "${at_call[@]}"; do
        IFS='@' read -r name setup arguments call which status listing <<<"$row"
        new_case "$name" || continue
        eval "$setup"
        # LeakSanitizer cannot run under ptrace: an AddressSanitizer build checks
        # leaks everywhere else.
        # shellcheck disable=SC2086 # the arguments column is split on purpose
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -o /dev/null -e trace="$call" -e inject="$call":signal=INT:when="$which" \
            "$EON" $arguments </dev/null >"$OUT" 2>"$ERR"
        STATUS=$?
        expect_status "$status"
        expect_listing "$listing"
        expect_no_leftovers
    done

    # A folder that refuses unnamed files (strace fails their open there with
    # EOPNOTSUPP, as a file system without them does): the output is written under a
    # name of eon's own beside its target, which this run removes on every path, an
    # interrupt included, or renames into place.
    # name @ setup @ eon arguments and redirections @ the folder that refuses @ a
    # signal sent once the named file holds data (- : none) @ status @ entries
    # afterwards. A signalled run reads the named pipe "feed", which the setup's
    # writer fills with the first part of the input and then holds open: the run
    # writes what it has and waits for the rest, so that the signal comes while the
    # named file holds data however fast the machine (a whole file went by between
    # two looks of the loop below on two busy processors).
    refusing=(
        "compress@make_text input 300000@input@.@-@0@input input.eon"
        "compress over an old file (-f)@make_text input 300000; echo old >input.eon@-f input@.@-@0@input input.eon"
        "restore --rm@make_eon input.eon 300000@-d --rm input.eon@.@-@0@input"
        "standard input to standard output@make_text input 300000@-c - <input >out.eon@\$TMPDIR@-@0@input out.eon"
        "a truncated restore@cp \$WORK/cut.eon .@-d cut.eon@.@-@1@cut.eon"
        "compress, SIGINT@make_text input 40000000; feed_from input 36000000@-o input.eon - <feed@.@INT@130@feed input"
        "restore over an old file, SIGTERM@make_text p 30000000; \"\$EON\" -c p >input.eon; rm p; echo old >input; feed_from input.eon 4000000@-d -f -o input - <feed@.@TERM@143@feed input input.eon"
    )
    # feed_from FILE BYTES: the named pipe "feed", its writer (feeder) giving the
    # first BYTES of FILE and then holding it open until it is killed.
    feed_from() {
        mkfifo feed
        (head -c "$2" "$1" && exec sleep 600) >feed &
        feeder=$!
    }
    for row in "${refusing[@]}"; do
        IFS='@' read -r name setup arguments folder signal status listing <<<"$row"
        new_case "the folder refuses unnamed files: $name" || continue
        feeder=""
        eval "$setup"
        folder=$(eval cd "$folder" && pwd)
        # shellcheck disable=SC2086 # the arguments column is split on purpose
        (
            export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
            eval "exec strace -f -o /dev/null -P \"\$folder\" -e trace=openat -e inject=openat:error=EOPNOTSUPP \"\$EON\" $arguments"
        ) </dev/null >"$OUT" 2>"$ERR" &
        tracer=$!
        if [ "$signal" != - ]; then
            tool=""
            while kill -0 "$tracer" 2>/dev/null; do
                [ -n "$tool" ] || tool=$(pgrep -P "$tracer")
                [ -n "$tool" ] && first_written_file "$tool" >/dev/null && break
            done
            [ -n "$tool" ] && kill "-$signal" "$tool" 2>/dev/null || fail "never caught the output being written"
        fi
        { wait "$tracer"; } 2>/dev/null
        STATUS=$?
        if [ -n "$feeder" ]; then
            kill "$feeder" 2>/dev/null
            { wait "$feeder"; } 2>/dev/null
        fi
        expect_status "$status"
        expect_listing "$listing"
        expect_no_leftovers
        [ "$name" != "compress over an old file (-f)" ] || "$EON" -dc input.eon | cmp -s - input ||
            fail "input.eon is not the new output"
    done
else
    echo "note: strace cannot trace here; the interrupts at a system call were not run"
fi

# A run that cannot clean up (SIGKILL, or the hard CPU-time limit after SIGXCPU)
# leaves nothing all the same: an output being written has no name yet (on Windows
# the system removes a file marked for deletion with the process). The next run
# finds nothing of it either.
# name @ setup of a folder with "input" @ eon arguments of the killed run @ the next
# run @ entries afterwards
killed=(
    "compress killed@make_text input \$size; make_text other 900@input@\"\$EON\" other@input other other.eon"
    "restore killed@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain; make_eon other.eon 900@-d input.eon@\"\$EON\" -d other.eon@input.eon other other.eon"
)
for row in "${killed[@]}"; do
    IFS='@' read -r name setup arguments next listing <<<"$row"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    catch_midway "$name" 50000000 "$setup" "kill -KILL \$TOOL_PID" $arguments || continue
    expect_status 137
    case " $(ls -A | tr '\n' ' ')" in *" ."*) fail "the killed run left $(ls -A | tr '\n' ' ')" ;; esac
    expect_no_leftovers
    eval "$next" </dev/null 2>"$ERR" || fail "the next run failed"
    expect_listing "$listing"
    expect_no_leftovers
done

# No run removes what it did not make: folders and files named as eon's unfinished
# outputs (and as the staging folders of earlier versions), beside an output, in
# --output-dir and in TMPDIR, stay as they are, whoever made them and whether or not
# their process is running.
# name @ setup @ command @ entries afterwards @ entries left in TMPDIR
shapes=(
    "beside an output@make_text a 900; mkdir .eon-2024-backup .eon-99999999-AbC123; echo precious >.eon-2024-backup/notes.txt; echo x >.eon-99999999-AbC123/out; echo x >.a.eon.eon-unfinished-AbC123@\"\$EON\" a@.a.eon.eon-unfinished-AbC123 .eon-2024-backup .eon-99999999-AbC123 a a.eon@"
    "in --output-dir@make_text a 900; mkdir -p out/.eon-2024-backup; echo precious >out/.eon-2024-backup/notes.txt@\"\$EON\" --output-dir out a; ls -A out@a out@"
    "in TMPDIR@make_eon a.eon 900; mkdir -p \$TMPDIR/eon-99999999-QwE456; echo x >\$TMPDIR/eon-99999999-QwE456/stdin-AbC123; echo x >\$TMPDIR/eon-stdin-AbC123@\"\$EON\" -d <a.eon >a@a a.eon@eon-99999999-QwE456 eon-stdin-AbC123"
)
# The files of the case but the run's own input and output (a, a.eon), with their sums.
others_files() {
    find . "$TMPDIR" -type f -exec sha256sum {} + | sort |
        grep -v -e ' \./a$' -e ' \./a\.eon$' -e ' \./out/a\.eon$'
}
for row in "${shapes[@]}"; do
    IFS='@' read -r name setup command listing left <<<"$row"
    new_case "another's files $name" || continue
    rm -rf "${TMPDIR:?}"/* "$TMPDIR"/.[!.]*
    eval "$setup"
    others_files >"$WORK/before"
    eval "$command" </dev/null >"$OUT" 2>"$ERR" || fail "the run failed"
    expect_listing "$listing"
    [ "$(cd "$TMPDIR" && ls -A | sort | tr '\n' ' ')" = "$left${left:+ }" ] ||
        fail "TMPDIR holds '$(ls -A "$TMPDIR" | tr '\n' ' ')', expected '$left'"
    others_files | cmp -s - "$WORK/before" || fail "a file that was there before changed or went"
    rm -rf "${TMPDIR:?}"/* "$TMPDIR"/.[!.]*
done

# Runs elsewhere at the same time: a run in another PID namespace (a container, or
# as good as another machine on a shared folder) writes beside a live run, which
# ends as if alone.
if unshare --pid --fork true 2>/dev/null; then
    if catch_midway "a live run, and a run in another PID namespace beside it" 50000000 \
        "make_text input \$size; make_text other 900" \
        "unshare --pid --fork \"\$EON\" other 2>>\"\$ERR.other\" || fail 'the other run failed'" input; then
        expect_status 0
        expect_listing "input input.eon other other.eon"
        "$EON" -dc input.eon | cmp -s - input || fail "input.eon does not restore to input"
        expect_no_leftovers
    fi
else
    echo "note: no PID namespace can be made here; the case of a run in another one was not run"
fi

# The tool is blocked reading standard input when the signal comes: a pipe whose
# writer stays open. Compressing, it reads on a thread of its own, and the thread
# that waits for it sees the interrupt; restoring, the engine itself waits in the
# read for the header's first bytes.
for args in -c -dc; do
    new_case "interrupt while reading standard input: $args" || continue
    mkfifo feed
    sleep 600 >feed &
    writer=$!
    (trap - INT; exec "$EON" "$args" <feed >"$OUT" 2>"$ERR") &
    pid=$!
    if [ -z "$ON_WINDOWS" ]; then
        # Some thread of it in read(2) of descriptor 0 (x86-64 numbers it 0, i386 3).
        while kill -0 "$pid" 2>/dev/null && ! grep -Eqs '^(0|3) 0x0 ' /proc/"$pid"/task/*/syscall; do :; done
    else
        sleep 2  # Wine's process is not the tool's own: give it time to start reading
    fi
    kill -INT "$pid"
    { wait "$pid"; } 2>/dev/null
    STATUS=$?
    kill "$writer"
    { wait "$writer"; } 2>/dev/null
    expect_status 130
    expect_no_stdout
    expect_no_leftovers
done

# A signal ends the tool at once whatever call it is blocked in: a write to a
# reader that has stopped reading (a named pipe that nobody reads), a read of
# standard input that stays silent. Nothing is left, and the status is the signal's.
# name @ setup @ the tool's arguments and redirection (of the named pipe "pipe") @
# the pipe's other end: a reader or a writer that does nothing more @ signal @
# status @ entries afterwards
blocked=(
    "restore to a reader that stopped reading, SIGTERM@make_text p 3000000; \"\$EON\" -c p >big.eon; rm p@-dc big.eon >pipe@reader@TERM@143@big.eon pipe"
    "compress -c to a reader that stopped reading, SIGINT@make_text big 3000000@-c big >pipe@reader@INT@130@big pipe"
    "restore from silent standard input, SIGHUP@make_eon a.eon 3000; head -c 100 a.eon >start@-d <pipe@writer@HUP@129@a.eon pipe start"
)
for row in "${blocked[@]}"; do
    IFS='@' read -r name setup arguments other signal status listing <<<"$row"
    new_case "$name" || continue
    eval "$setup"
    mkfifo pipe
    if [ "$other" = reader ]; then
        sleep 600 <pipe &
    else
        (cat start && exec sleep 600) >pipe &
    fi
    peer=$!
    (trap - INT; eval "exec \"\$EON\" $arguments 2>\"\$ERR\"") &
    pid=$!
    # Until the tool waits in the kernel for the pipe (or a second, where the
    # system does not say what a process waits for).
    for _ in $(seq 200); do
        case $(cat "/proc/$pid/wchan" 2>/dev/null) in *pipe_write* | *pipe_read*) break ;; esac
        sleep 0.05
    done
    kill "-$signal" "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "still running 10 s after SIG$signal"
        kill -KILL "$pid"
    fi
    { wait "$pid"; } 2>/dev/null
    STATUS=$?
    kill "$peer" 2>/dev/null
    { wait "$peer"; } 2>/dev/null
    expect_status "$status"
    expect_listing "$listing"
    expect_no_leftovers
done

# A reader that stops early (head) is not an error of eon's: it ends quietly by
# SIGPIPE, as a pipeline expects, after removing its temporary files. Where SIGPIPE
# was ignored when it started, the closed pipe is an ordinary write error.
# name @ setup @ pipeline @ status @ stderr line (regex; - : none)
readers=(
    "compress -c@make_text big 3000000@\"\$EON\" -c big | head -c 10 >/dev/null@141@-"
    "restore -dc@make_text p 3000000; \"\$EON\" -c p >big.eon; rm p@\"\$EON\" -dc big.eon | head -c 10 >/dev/null@141@-"
    "compress standard input@make_text big 3000000@\"\$EON\" <big | head -c 10 >/dev/null@141@-"
    "SIGPIPE ignored at start@make_text big 3000000@(trap '' PIPE; exec \"\$EON\" -c big) | head -c 10 >/dev/null@1@eon: big: cannot write to standard output: Broken pipe \\(result 103\\)"
)
for row in "${readers[@]}"; do
    IFS='@' read -r name setup pipeline status line <<<"$row"
    new_case "reader closes the pipe: $name"
    if [ "$ON_WINDOWS" = yes ]; then
        # Windows has no SIGPIPE: a closed pipe is always a write error.
        status=1
        line="eon: .*: cannot write to standard output: Broken pipe( \\(result (103|206)\\))?"
    fi
    eval "$setup"
    eval "$pipeline" 2>"$ERR"  # pipefail: the status is eon's
    STATUS=$?
    expect_status "$status"
    if [ "$line" = - ]; then expect_no_stderr; else expect_err_line "$line"; fi
    expect_no_leftovers
done

finish
