# No partial or empty output after a failure: a truncated eon file, a compressor
# refusal, a full disk (/dev/full), and an interrupt while the output is being
# written; an existing file that -f would have replaced survives all of them.
. "$(dirname "$0")/lib.sh"

make_text "$WORK/a.txt" 200000
"$EON" -c "$WORK/a.txt" >"$WORK/a.txt.eon"
head -c 5000 "$WORK/a.txt.eon" >"$WORK/cut.eon"

# name @ setup @ shell command @ status @ stderr line (regex) @ entries afterwards
# [@ a file that must still hold "old"]
cases=(
    "truncated restore@cp \$WORK/cut.eon .@\"\$EON\" -d cut.eon@1@eon: cut.eon: .* \\(result 205\\)@cut.eon"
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
    "stale folders*@the live process id of the case is the shell's, which is no Windows process id"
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
else
    echo "note: strace cannot trace here; the interrupts at a system call were not run"
fi

# A run that could not clean up (SIGKILL, or the hard CPU-time limit after SIGXCPU)
# leaves its staged folder; the next run that uses that folder removes it. The
# killed run is caught as above; the next one is a shell command.
# name @ setup of a folder with "input" @ eon arguments of the killed run @ the next
# run @ entries afterwards
killed=(
    "compress killed, then a compression beside it@make_text input \$size; make_text other 900@input@\"\$EON\" other@input other other.eon"
    "restore killed, then a restore beside it@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain; make_eon other.eon 900@-d input.eon@\"\$EON\" -d other.eon@input.eon other other.eon"
)
for row in "${killed[@]}"; do
    IFS='@' read -r name setup arguments next listing <<<"$row"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    catch_midway "$name" 50000000 "$setup" "kill -KILL \$TOOL_PID" $arguments
    expect_status 137
    eval "$next" </dev/null 2>"$ERR" || fail "the next run failed"
    expect_listing "$listing"
    expect_no_leftovers
done

# Only eon's own stale folders go: named .eon-PID-XXXXXX beside outputs and
# eon-PID-XXXXXX in TMPDIR, of a process that no longer exists (no process id
# reaches 99999999), with nothing else of that name touched.
# name @ setup @ command @ entries afterwards @ entries left in TMPDIR
shapes=(
    "beside an output@make_text a 900; mkdir .eon-99999999-AbC123 .eon-\$\$-AbC123 .eon-99999999-AbC12 .eon-x9-AbC123 eon-99999999-AbC123; echo x >.eon-99999999-AbC123/out; echo x >.eon-99999999-AbC12x@\"\$EON\" a@.eon-\$\$-AbC123 .eon-99999999-AbC12 .eon-99999999-AbC12x .eon-x9-AbC123 a a.eon eon-99999999-AbC123@"
    "in TMPDIR@make_eon a.eon 900; mkdir -p \$TMPDIR/eon-99999999-QwE456/.eon-99999999-RtY789 \$TMPDIR/eon-\$\$-QwE456 \$TMPDIR/eon-99999999-QwE4567; echo x >\$TMPDIR/eon-99999999-QwE456/stdin-AbC123; echo x >\$TMPDIR/eon-99999999-QwE456/.eon-99999999-RtY789/out@\"\$EON\" -d <a.eon >a@a a.eon@eon-\$\$-QwE456 eon-99999999-QwE4567"
)
for row in "${shapes[@]}"; do
    IFS='@' read -r name setup command listing left <<<"$row"
    new_case "stale folders $name" || continue
    rm -rf "${TMPDIR:?}"/* "$TMPDIR"/.[!.]*
    eval "$setup"
    eval "$command" </dev/null 2>"$ERR" || fail "the run failed"
    expect_listing "$(eval echo "$listing")"
    [ "$(cd "$TMPDIR" && ls -A | sort | tr '\n' ' ')" = "$(eval echo "$left")${left:+ }" ] ||
        fail "TMPDIR holds '$(ls -A "$TMPDIR" | tr '\n' ' ')', expected '$(eval echo "$left")'"
    rm -rf "${TMPDIR:?}"/* "$TMPDIR"/.[!.]*
done

# The tool is blocked reading standard input when the signal comes: a pipe whose
# writer stays open. Compressing, it reads on a thread of its own, and the thread
# that waits for it sees the interrupt; restoring, it is copying the input (its
# spool shows it).
for args in -c -dc; do
    new_case "interrupt while reading standard input: $args" || continue
    mkfifo feed
    sleep 600 >feed &
    writer=$!
    (trap - INT; exec "$EON" "$args" <feed >"$OUT" 2>"$ERR") &
    pid=$!
    if [ "$args" = -dc ]; then
        while kill -0 "$pid" 2>/dev/null && ! compgen -G "$TOOL_TMPDIR/eon-*/stdin-*" >/dev/null; do :; done
    elif [ -z "$ON_WINDOWS" ]; then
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
