# The error line: "eon: FILE: message (result NNN)" on stderr, with the engine's
# code and words of its own per code; and the engine's diagnostic texts, which
# reach stdout byte for byte only with --diagnostics and never mix with reports.
. "$(dirname "$0")/lib.sh"

eon() { "$EON" "$@"; }

# name @ setup @ shell command (eon: the tool) @ status @ the one stderr line,
# exactly. No case leaves a file behind.
cases=(
    "truncated@make_eon f.eon 20000; truncate -s 400 f.eon@eon -d f.eon@1@eon: f.eon: truncated: the bit stream ends too early (result 205)"
    "damaged@printf \"eon;5;'a'2'b'2\\r\\n\\x00\" >f.eon@eon -d f.eon@1@eon: f.eon: damaged: the header or its check trailer is not valid (result 204)"
    "damaged trailer@make_eon f.eon 20000; printf X | dd of=f.eon bs=1 seek=\$((\$(stat -c %s f.eon) - 1)) conv=notrunc 2>/dev/null@eon -d f.eon@1@eon: f.eon: damaged: the header or its check trailer is not valid (result 204)"
    "check failed@make_eon f.eon 20000; printf '\\xff' | dd of=f.eon bs=1 seek=5000 conv=notrunc 2>/dev/null@eon -d f.eon@1@eon: f.eon: check failed: the restored data does not match the file's check (result 208)"
    "counts, no check@printf \"eon;3;'a'2'b'1\\r\\n\\xE0\" >f.eon@eon -d f.eon@1@eon: f.eon: check failed: the restored data does not match the file's check (result 208)"
    "0e2@printf '0e2;7;abcdefg' >f.0e2@eon -d f.0e2@1@eon: f.0e2: not available: 0e2 files (the LZ77 method) cannot be restored (result 600)"
    "empty input, skipped@: >f@eon f@2@eon: f: cannot be compressed: an eon file needs at least two different byte values; the file is empty (result 101)"
    "one byte value, skipped@printf 'zzzz' >f@eon f@2@eon: f: cannot be compressed: an eon file needs at least two different byte values; the file holds only one byte value (result 101)"
    "empty standard input, skipped@: >in@eon -o f.eon - <in@2@eon: (stdin): cannot be compressed: an eon file needs at least two different byte values; the file is empty (result 101)"
    "detect on empty@: >f@eon --detect f@1@eon: f: the file is empty (or could not be read) (result 501)"
    "test on truncated@make_eon f.eon 20000; truncate -s 400 f.eon@eon -t f.eon@1@eon: f.eon: truncated: the bit stream ends too early (result 205)"
    "file-size limit@make_text f 200000@ulimit -f 4; eon f@1@eon: f: writing the compressed file failed: f.eon reached the file-size limit of 4096 bytes (ulimit -f) (result 103)"
    "file-size limit, restoring@make_eon f.eon 200000@ulimit -f 4; eon -d f.eon@1@eon: f.eon: writing the restored file failed: f reached the file-size limit of 4096 bytes (ulimit -f) (result 206)"
    "unreadable input@make_text f 900; chmod 000 f@as_user \"\$EON\" f@1@eon: f: cannot open the file to tell its kind: Permission denied (result 500)"
    "unreadable eon file@make_eon f.eon 900; chmod 000 f.eon@as_user \"\$EON\" -l f.eon@1@eon: f.eon: cannot open the file to tell its kind: Permission denied (result 500)"
    "missing output folder, said once@make_text f 900; make_text in 900@eon --output-dir nowhere f in@1@eon: nowhere: the output folder does not exist"
    "-o into a missing folder@make_text f 900@eon -o nowhere/f.eon f@1@eon: nowhere: the output folder does not exist"
    "output folder that is a file@make_text f 900; make_text in 900@eon --output-dir in f@1@eon: in: the output folder is not a folder"
    "read-only output folder, said once@make_text f 900; make_text in 900; mkdir out; chmod 555 out@as_user \"\$EON\" --output-dir out f in@1@eon: out: the output folder is not writable: Permission denied"
)

: >"$WORK/messages"
WINDOWS_SKIPS=(
    "file-size limit*@Windows has no file-size limit (ulimit -f ends the Wine process by SIGXFSZ)"
    "unreadable*@runs as the user nobody, whom the Wine prefix does not belong to (Wine refuses to start)"
    "read-only output folder*@runs as the user nobody, whom the Wine prefix does not belong to (Wine refuses to start)"
    "file name: spaces, quotes and UTF-8 as they are@redirected, eon.exe writes the console's code page (932 here), which has no é; windows.sh checks such names in a UTF-8 and a code page 932 console"
)
for row in "${cases[@]}"; do
    IFS='@' read -r name setup command status line <<<"$row"
    new_case "$name" || continue
    eval "$setup"
    before=$(ls -A)
    (eval "$command") </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status "$status"
    [ "$(cat "$ERR")" = "$line" ] || fail "stderr '$(cat "$ERR")', expected '$line'"
    expect_no_stdout
    [ "$(ls -A)" = "$before" ] || fail "the folder holds $(ls -A | tr '\n' ' ')"
    # One set of words per code: collect "code message" pairs for the check below.
    sed -nE 's/^eon: [^:]+: (.*) \(result ([0-9]+)\)$/\2 \1/p' "$ERR" >>"$WORK/messages"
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

# A file name with control characters (a newline, terminal escapes) is printed in
# the shell's $'...' form, as coreutils does, so that it can neither break the line
# nor steer the terminal; any other name is printed as it is.
# name @ the file name (printf format) @ the one stderr line, exactly
names=(
    "newline@a\\nb@eon: \$'a\\nb': No such file or directory"
    "terminal escape@a\\033[31mb@eon: \$'a\\033[31mb': No such file or directory"
    "tab, quote and backslash@it's\\t\\\\x@eon: \$'it\\'s\\t\\\\x': No such file or directory"
    "carriage return@a\\rb@eon: \$'a\\rb': No such file or directory"
    "spaces, quotes and UTF-8 as they are@a 'b' \"c\" é@eon: a 'b' \"c\" é: No such file or directory"
)
for row in "${names[@]}"; do
    IFS='@' read -r name format line <<<"$row"
    new_case "file name: $name" || continue
    # shellcheck disable=SC2059 # the format column is the name
    run "$(printf "$format")"
    expect_status 1
    [ "$(cat "$ERR")" = "$line" ] || fail "stderr '$(cat "$ERR")', expected '$line'"
done

# The engine's diagnostics for restoring "aab" are kept as a golden file beside it.
# name @ eon arguments @ stdout (golden : the golden file, - : empty) @ stderr line
# (regex, - : none)
diagnostics=(
    "restore without --diagnostics@-d aab.eon@-@-"
    "restore with --diagnostics@-d --diagnostics aab.eon@golden@-"
    "verbose restore with --diagnostics@-d -v --diagnostics aab.eon@golden@aab.eon: 17 -> 3 bytes, -466.7% saved, .*"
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
