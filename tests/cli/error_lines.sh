# The error line: "eon: FILE: message (result NNN)" on stderr, with the engine's
# code and words of its own per code; and the engine's diagnostic texts, which
# reach stdout byte for byte only with --diagnostics and never mix with reports.
. "$(dirname "$0")/lib.sh"

# name @ setup @ eon arguments @ the one stderr line, exactly
cases=(
    "truncated@make_eon f.eon 20000; truncate -s 400 f.eon@-d f.eon@eon: f.eon: truncated: the bit stream ends too early (result 205)"
    "damaged@printf \"eon;5;'a'2'b'2\\r\\n\\x00\" >f.eon@-d f.eon@eon: f.eon: damaged: the header or its check trailer is not valid (result 204)"
    "damaged trailer@make_eon f.eon 20000; printf X | dd of=f.eon bs=1 seek=\$((\$(stat -c %s f.eon) - 1)) conv=notrunc 2>/dev/null@-d f.eon@eon: f.eon: damaged: the header or its check trailer is not valid (result 204)"
    "check failed@make_eon f.eon 20000; printf '\\xff' | dd of=f.eon bs=1 seek=5000 conv=notrunc 2>/dev/null@-d f.eon@eon: f.eon: check failed: the restored data does not match the file's check (result 208)"
    "counts, no check@printf \"eon;3;'a'2'b'1\\r\\n\\xE0\" >f.eon@-d f.eon@eon: f.eon: check failed: the restored data does not match the file's check (result 208)"
    "0e2@printf '0e2;7;abcdefg' >f.0e2@-d f.0e2@eon: f.0e2: not available: 0e2 files (the LZ77 method) cannot be restored (result 600)"
    "empty input@: >f@f@eon: f: fewer than two distinct byte values; a file like this cannot be compressed (result 101)"
    "one byte value@printf 'zzzz' >f@f@eon: f: fewer than two distinct byte values; a file like this cannot be compressed (result 101)"
    "detect on empty@: >f@--detect f@eon: f: the file is empty (or could not be read) (result 501)"
    "test on truncated@make_eon f.eon 20000; truncate -s 400 f.eon@-t f.eon@eon: f.eon: truncated: the bit stream ends too early (result 205)"
)

: >"$WORK/messages"
for row in "${cases[@]}"; do
    IFS='@' read -r name setup arguments line <<<"$row"
    new_case "$name"
    eval "$setup"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status 1
    [ "$(cat "$ERR")" = "$line" ] || fail "stderr '$(cat "$ERR")', expected '$line'"
    expect_no_stdout
    # One set of words per code: collect "code message" pairs for the check below.
    sed -E 's/^eon: [^:]+: (.*) \(result ([0-9]+)\)$/\2 \1/' "$ERR" >>"$WORK/messages"
done
new_case "different codes have different words"
shared=$(sort -u "$WORK/messages" | cut -d' ' -f2- | sort | uniq -d)
[ -z "$shared" ] || fail "several codes share the words '$shared'"

# Bytes after the compressed data: restored all the same, one warning line (none
# with -q), status 2 either way.
# name @ eon arguments @ the one stderr line, exactly (- : none)
trailing=(
    "restore@-d f.eon@eon: f.eon: 5 bytes after the compressed data ignored"
    "restore, quiet@-q -d f.eon@-"
    "restore to stdout@-dc f.eon@eon: f.eon: 5 bytes after the compressed data ignored"
    "test@-t f.eon@eon: f.eon: 5 bytes after the compressed data ignored"
)
for row in "${trailing[@]}"; do
    IFS='@' read -r name arguments line <<<"$row"
    new_case "trailing bytes: $name"
    make_text f 3000
    "$EON" -q f && rm f
    printf 'extra' >>f.eon
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status 2
    if [ "$line" = - ]; then
        expect_no_stderr
    else
        [ "$(cat "$ERR")" = "$line" ] || fail "stderr '$(cat "$ERR")', expected '$line'"
    fi
    case "$arguments" in
    -dc*) make_text expected 3000; expect_same "$OUT" expected ;;
    *-d*) make_text expected 3000; expect_same f expected ;;
    esac
done

# The engine's diagnostics for restoring "aab" are kept as a golden file beside it.
# name @ eon arguments @ stdout (golden : the golden file, - : empty) @ stderr line
# (regex, - : none)
diagnostics=(
    "restore without --diagnostics@-d aab.eon@-@-"
    "restore with --diagnostics@-d --diagnostics aab.eon@golden@-"
    "verbose restore with --diagnostics@-d -v --diagnostics aab.eon@golden@aab.eon: 17 -> 3 bytes .*"
    "test without --diagnostics@-t aab.eon@aab.eon: ok@-"
    "test with --diagnostics@-t --diagnostics aab.eon@golden@aab.eon: ok"
    "list with --diagnostics@-l --diagnostics aab.eon@-@ +17 +3 .* aab.eon"
    "detect with --diagnostics@--detect --diagnostics aab.eon@-@aab.eon: eon"
)
for row in "${diagnostics[@]}"; do
    IFS='@' read -r name arguments expected_out line <<<"$row"
    new_case "$name"
    cp "$DATA/aab.eon" .
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status 0
    case "$expected_out" in
    -) expect_no_stdout ;;
    golden) expect_same "$OUT" "$DATA/aab.stdout.exact" ;;
    *) [ "$(cat "$OUT")" = "$expected_out" ] || fail "stdout '$(cat "$OUT")'" ;;
    esac
    if [ "$line" = - ]; then expect_no_stderr; else expect_err_line "$line"; fi
done

finish
