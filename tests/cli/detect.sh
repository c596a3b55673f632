# --detect prints FILE: KIND from the engine's detection, for each kind and each
# detection failure, one line per file in the order given.
. "$(dirname "$0")/lib.sh"

# file content (printf format; "EON" : a real eon file) @ status @ stdout line
# or stderr line (regex)
cases=(
    "EON@0@f: eon"
    "plain text\n@0@f: plain"
    "0e2;7;abcdefg@0@f: 0e2"
    "eon;0;@0@f: eon"
    "eon;123;anything@0@f: eon"
    "eon;;@0@f: plain"
    "eon;12@0@f: plain"
    "eon;1a;@0@f: plain"
    "EON;1;@0@f: plain"
    "abc;12;@0@f: plain"
    "@1@eon: f: .* \\(result 501\\)"
)

for row in "${cases[@]}"; do
    IFS='@' read -r content status line <<<"$row"
    new_case "detect '$content'"
    if [ "$content" = EON ]; then
        make_eon f 5000
    else
        # shellcheck disable=SC2059 # the content column is a printf format
        printf "$content" >f
    fi
    run --detect f
    expect_status "$status"
    if [ "$status" -eq 0 ]; then
        expect_out_line "$line"
        expect_no_stderr
    else
        expect_err_line "$line"
        expect_no_stdout
    fi
    expect_listing "f"
done

new_case "several files, skips and failures"
make_eon a.eon 3000
printf 'hello\n' >b.txt
printf '0e2;1;' >c.0e2
mkdir sub
run --detect a.eon b.txt sub missing c.0e2
expect_status 1
[ "$(cat "$OUT")" = "$(printf 'a.eon: eon\nb.txt: plain\nc.0e2: 0e2')" ] ||
    fail "stdout was: $(cat "$OUT")"
expect_err_line "eon: sub: is a directory; skipped"
expect_err_line "eon: missing: No such file or directory"

new_case "standard input"
make_eon a.eon 3000
run_with_input a.eon --detect
expect_status 0
expect_out_line "\\(stdin\\): eon"
expect_no_leftovers

finish
