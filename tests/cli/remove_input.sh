# --rm removes an input only once its output is complete and in place; a failure
# or a refusal keeps it, and so do bytes after the compressed data, which the
# restored file does not hold. -k keeps the inputs; of -k and --rm the later one counts.
. "$(dirname "$0")/lib.sh"

make_text "$WORK/a.txt" 30000
(cd "$WORK" && "$EON" a.txt) || fail "could not make the reference output"
head -c 200 "$WORK/a.txt.eon" >"$WORK/cut.eon"
{ cat "$WORK/a.txt.eon"; printf 'more'; } >"$WORK/more.txt.eon"

# name @ setup (reference files are in $WORK) @ eon arguments @ status @ entries
# afterwards @ check
cases=(
    "compress then remove@cp \$WORK/a.txt .@--rm a.txt@0@a.txt.eon@\"\$EON\" -dc a.txt.eon | cmp -s - \$WORK/a.txt"
    "restore then remove@cp \$WORK/a.txt.eon .@-d --rm a.txt.eon@0@a.txt@cmp -s a.txt \$WORK/a.txt"
    "refused output keeps the input@cp \$WORK/a.txt .; echo old >a.txt.eon@--rm a.txt@2@a.txt a.txt.eon@grep -qx old a.txt.eon"
    "failed restore keeps the input@cp \$WORK/cut.eon .@-d --rm cut.eon@1@cut.eon@cmp -s cut.eon \$WORK/cut.eon"
    "ignored bytes keep the input@cp \$WORK/more.txt.eon .@-d --rm more.txt.eon@2@more.txt more.txt.eon@cmp -s more.txt \$WORK/a.txt"
    "only the good one of two goes@cp \$WORK/a.txt.eon \$WORK/cut.eon .@-d --rm cut.eon a.txt.eon@1@a.txt cut.eon@cmp -s a.txt \$WORK/a.txt"
    "not with -c@cp \$WORK/a.txt .@--rm -c a.txt@64@a.txt@true"
    "-k keeps, as by default@cp \$WORK/a.txt .@-k a.txt@0@a.txt a.txt.eon@cmp -s a.txt \$WORK/a.txt"
    "--keep after --rm wins@cp \$WORK/a.txt .@--rm --keep a.txt@0@a.txt a.txt.eon@cmp -s a.txt \$WORK/a.txt"
    "--rm after -k wins@cp \$WORK/a.txt.eon .@-d -k --rm a.txt.eon@0@a.txt@cmp -s a.txt \$WORK/a.txt"
    "-k after --rm lets -c go@cp \$WORK/a.txt .@--rm -k -c a.txt@0@a.txt@cmp -s \$OUT \$WORK/a.txt.eon"
)

for row in "${cases[@]}"; do
    IFS='@' read -r name setup arguments status listing check <<<"$row"
    new_case "$name"
    eval "$setup"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status "$status"
    expect_listing "$listing"
    eval "$check" || fail "afterwards: $check"
done

# The input changes under the tool while it works (an editor or a download renames
# a new file over it, or touches it): the tool is stopped once its output holds
# data, the change is made, and it goes on. The output is complete, but the file now
# at the input's path was never read, so it stays, with a warning.
# name @ setup of "input" (of $size bytes of text) @ eon arguments @ the change
# @ entries afterwards @ check
changes=(
    "compress, a new file renamed over the input@make_text input \$size@--rm input@echo new >n; mv n input@input input.eon@grep -qx new input && \"\$EON\" -tq input.eon"
    "compress, the input touched@make_text input \$size@--rm input@touch -d 2001-02-03 input@input input.eon@\"\$EON\" -dc input.eon | cmp -s - input"
    "restore, a new file renamed over the input@make_text p \$size; \"\$EON\" --rm p; mv p.eon input.eon@-d --rm input.eon@echo new >n; mv n input.eon@input input.eon@grep -qx new input.eon && test \"\$(wc -c <input)\" = \$size"
)
for row in "${changes[@]}"; do
    IFS='@' read -r name setup arguments change listing check <<<"$row"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    catch_midway "$name" 20000000 "$setup" "$change" $arguments
    expect_status 2
    expect_err_line "eon: input(\\.eon)?: changed or replaced while eon worked; kept \\(the output is complete\\)"
    expect_listing "$listing"
    eval "$check" || fail "afterwards: $check"
done

# The moment of removal itself: strace holds the tool for two seconds in the first
# unlink it makes, and meanwhile a new file is renamed over the input's name. What
# goes is the file that was read; the new one stays.
# name @ setup @ eon arguments @ the name renamed over @ check afterwards
held=(
    "compress --rm@make_text input 300000; cp input orig@--rm input@input@\"\$EON\" -dc input.eon | cmp -s - orig"
    "restore --rm@make_eon input.eon 300000@-d --rm input.eon@input.eon@test \"\$(wc -c <input)\" = 300000"
)
WINDOWS_SKIPS=("a new file renamed over the input as it is removed*@strace sees Wine's system calls, not eon.exe's")
if strace -o /dev/null true 2>/dev/null; then
    for row in "${held[@]}"; do
        IFS='@' read -r name setup arguments renamed check <<<"$row"
        new_case "a new file renamed over the input as it is removed: $name" || continue
        eval "$setup"
        # shellcheck disable=SC2086 # the arguments column is split on purpose
        (
            export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
            exec strace -f -o /dev/null -e trace=unlink,unlinkat \
                -e inject=unlink,unlinkat:delay_enter=2000000:when=1 "$EON" $arguments
        ) </dev/null >"$OUT" 2>"$ERR" &
        tracer=$!
        tool=""
        state=""
        # strace stops the tool briefly at every call; the held one lasts.
        while kill -0 "$tracer" 2>/dev/null; do
            [ -n "$tool" ] || tool=$(pgrep -P "$tracer")
            [ -n "$tool" ] && read -r _ _ state _ <"/proc/$tool/stat" 2>/dev/null || continue
            [ "$state" = t ] || continue
            sleep 0.3
            read -r _ _ state _ <"/proc/$tool/stat" 2>/dev/null
            [ "$state" = t ] && break
        done
        if [ "$state" = t ]; then
            echo new >n
            mv n "$renamed"
        else
            fail "the tool was never held at the removal"
        fi
        { wait "$tracer"; } 2>/dev/null
        STATUS=$?
        expect_status 0
        grep -qsx new "$renamed" || fail "the file renamed over $renamed was removed"
        eval "$check" || fail "afterwards: $check"
    done
else
    echo "note: strace cannot trace here; the removal was not held"
fi

finish
