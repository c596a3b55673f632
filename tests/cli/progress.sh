# The progress line: on a terminal (a pseudo-terminal from `script`), fed by the
# engine's reports, cleared at the end; absent on a pipe, with -q and with
# --no-progress; --progress forces it. EON_PROGRESS_DELAY_MS=0 shows it from the
# first report, so that no case depends on how long the work takes.
. "$(dirname "$0")/lib.sh"
export EON_PROGRESS_DELAY_MS=0

make_text "$WORK/p" 3000000
"$EON" -c "$WORK/p" >"$WORK/p.eon"

# name @ on a terminal @ eon arguments @ shown @ total the line counts towards
cases=(
    "compress on a terminal@yes@-f p@yes@3.0 MB"
    "restore on a terminal@yes@-d -f p.eon@yes@3.0 MB"
    "test on a terminal@yes@-t p.eon@yes@3.0 MB"
    "quiet on a terminal@yes@-q -f p@no@"
    "--no-progress on a terminal@yes@--no-progress -f p@no@"
    "compress on a pipe@no@-f p@no@"
    "--progress on a pipe@no@--progress -f p@yes@3.0 MB"
)

for row in "${cases[@]}"; do
    IFS='@' read -r name terminal arguments shown total <<<"$row"
    new_case "$name"
    cp "$WORK/p" "$WORK/p.eon" .
    if [ "$terminal" = yes ]; then
        # Only stderr reaches the terminal: -t's "ok" line on stdout is not wanted here.
        script -qec "\"$EON\" $arguments >/dev/null" /dev/null </dev/null >"$ERR"
    else
        # shellcheck disable=SC2086 # the arguments column is split on purpose
        "$EON" $arguments </dev/null 2>&1 >/dev/null | cat >"$ERR"
    fi
    if [ "$ON_WINDOWS" = yes ]; then
        # Wine's console redraws what eon.exe writes to it with cursor controls of its
        # own (hide and show the cursor, clear to the end of the line).
        sed -i 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$ERR"
    fi
    tr '\r' '\n' <"$ERR" | grep -v '^$' >"$WORK/lines"
    if [ "$shown" = no ]; then
        [ ! -s "$WORK/lines" ] || fail "progress shown: $(head -1 "$WORK/lines")"
        continue
    fi
    pattern="p(\\.eon)?: +[0-9]+%  [0-9.]+ [kMG]?B of $total  [0-9.]+ MB/s  [0-9:]+ left"
    grep -Eq "^$pattern\$" "$WORK/lines" || fail "no progress line like '$pattern' in $(head -2 "$WORK/lines")"
    # The last thing written blanks the whole line and returns to its start. Wine's
    # console shows the blanks as a clear to the end of the line, which is gone above.
    [ "$ON_WINDOWS" = no ] || continue
    longest=$(grep -Ex "$pattern" "$WORK/lines" | awk '{ if (length > n) n = length } END { print n + 0 }')
    last=$(tail -1 "$WORK/lines")
    [ -z "${last// /}" ] && [ "${#last}" -ge "$longest" ] || fail "the line was not cleared at the end"
    [ "$(tail -c 1 "$ERR" | od -An -c | tr -d ' ')" = '\r' ] || fail "the cursor was not left at the line start"
done

finish
