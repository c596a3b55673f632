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
    "refused compression keeps the old file@printf zzzz >z; echo old >z.eon@\"\$EON\" -f z@1@eon: z: .* \\(result 101\\)@z z.eon@z.eon"
    "compress to a full disk@cp \$WORK/a.txt .@\"\$EON\" -c a.txt >/dev/full@1@eon: a.txt: cannot write to standard output: No space left on device@a.txt"
    "restore to a full disk@cp \$WORK/a.txt.eon .@\"\$EON\" -dc a.txt.eon >/dev/full@1@eon: a.txt.eon: cannot write to standard output: No space left on device@a.txt.eon"
    "stdin to a full disk@cp \$WORK/a.txt .@\"\$EON\" <a.txt >/dev/full@1@eon: \\(stdin\\): cannot write to standard output: .*@a.txt"
)
for row in "${cases[@]}"; do
    IFS='@' read -r name setup command status line listing old <<<"$row"
    new_case "$name"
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
# by then, the input was too small for this machine: the case is repeated with a
# larger one.

# name @ signal @ setup of a folder with "input" @ eon arguments @ status by signal
# @ entries afterwards [@ a file that must still hold "old"]
interrupts=(
    "compress, SIGINT@INT@make_text input \$size@input@130@input"
    "compress over an old file, SIGTERM@TERM@make_text input \$size; echo old >input.eon@-f input@143@input input.eon@input.eon"
    "restore, SIGINT@INT@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain@-d input.eon@130@input.eon"
    "restore over an old file, SIGHUP@HUP@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain; echo old >input@-d -f input.eon@129@input input.eon@input"
    "compress to stdout, SIGINT@INT@make_text input \$size@-c input@130@input"
)
for row in "${interrupts[@]}"; do
    IFS='@' read -r name signal setup arguments status listing old <<<"$row"
    size=50000000
    for attempt in 1 2 3; do
        new_case "$name (attempt $attempt)"
        eval "$setup"
        # shellcheck disable=SC2086 # the arguments column is split on purpose
        stop_midway "kill -$signal \$TOOL_PID" $arguments
        [ "$STATUS" -eq 0 ] || break
        rm -rf ./* ./.eon-*
        size=$((size * 2))
    done
    [ -n "$SEEN" ] || fail "never caught the output being written"
    [ -z "${VERBOSE_CASES:-}" ] || echo "$name: stopped while $SEEN was being written"
    expect_status "$status"
    expect_listing "$listing"
    [ -z "$old" ] || grep -qx old "$old" || fail "the old $old was changed"
    expect_no_leftovers
done

# Standard input is being spooled when the signal comes: the tool is blocked
# reading a pipe whose writer stays open, so the moment is certain.
new_case "interrupt while spooling standard input"
mkfifo feed
sleep 600 >feed &
writer=$!
"$EON" -c <feed >"$OUT" 2>"$ERR" &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! compgen -G "$TMPDIR/eon-*/stdin-*" >/dev/null; do :; done
kill -INT "$pid"
{ wait "$pid"; } 2>/dev/null
STATUS=$?
kill "$writer"
{ wait "$writer"; } 2>/dev/null
expect_status 130
expect_no_stdout
expect_no_leftovers

# A reader that goes away: the tool sees a write error, not a fatal SIGPIPE.
new_case "reader closes the pipe"
make_text big 3000000
"$EON" -c big 2>"$ERR" | head -c 10 >/dev/null
STATUS=${PIPESTATUS[0]}
expect_status 1
expect_err_line "eon: big: cannot write to standard output: Broken pipe"
expect_no_leftovers

finish
