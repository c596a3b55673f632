# Exit statuses: 0 success, 1 an error, 2 a warning (skipped or refused), the
# worst one over several files with an error outranking a warning, 64 a usage
# error with the usage text. Also --help and --version, that --help names every
# option the parser takes, and that the manual page and the README name the same
# options as --help.
. "$(dirname "$0")/lib.sh"

# name @ eon arguments (run in a folder holding good.txt, good.eon, dir/, cut.eon,
# more.eon (good.eon and 4 bytes more), kept.txt with kept.txt.eon present) @ status
# @ stderr line (regex, - : none) [@ a file that must exist afterwards]
cases=(
    "all good@good.txt@0@-"
    "warning only@kept.txt@2@eon: kept.txt.eon: already exists; not overwritten \\(-f replaces it\\)"
    "warning only, quiet@-q kept.txt@2@-"
    "skip only, quiet@-q dir@2@-"
    "warning then error, quiet: the error is said@-q -d dir cut.eon@1@eon: cut.eon: .* \\(result 205\\)"
    "skip only@dir@2@eon: dir: is a directory; skipped"
    "error then warning@-d cut.eon dir@1@eon: dir: is a directory; skipped"
    "warning then error@-d dir cut.eon@1@eon: cut.eon: .* \\(result 205\\)"
    "error, and the next file is still done@-d cut.eon good.eon@1@eon: cut.eon: .* \\(result 205\\)@good"
    "bytes after the data@-d -o more more.eon@2@eon: more.eon: 4 bytes after the compressed data ignored@more"
    "the same, quiet@-q -d -o more more.eon@2@-@more"
    "without a check@--no-check -o plain.eon good.txt@0@-@plain.eon"
    "missing file@nothing.txt@1@eon: nothing.txt: No such file or directory"
    "unknown option@--frobnicate good.txt@64@eon: unknown option: --frobnicate"
    "unknown short option@-x good.txt@64@eon: unknown option: -x"
    "missing argument@good.txt -o@64@eon: option needs an argument: -o"
    "-t with -l@-t -l good.eon@64@eon: -t, -l and --detect exclude each other"
    "--detect with -o@--detect -o x good.eon@64@.*do not go with -t, -l or --detect"
    "--rm with -c@--rm -c good.txt@64@eon: --rm does not go with -c.*"
    "--diagnostics with -c@--diagnostics -c good.txt@64@eon: --diagnostics needs standard output.*"
    "empty -o with --rm@--rm --output= good.txt@64@eon: empty argument: -o"
    "empty -o restoring with --rm@-d --rm --output= good.eon@64@eon: empty argument: -o"
    "empty --output-dir@--output-dir= good.txt@64@eon: empty argument: --output-dir"
    "thread count not a number@-T x good.txt@64@eon: -T needs a thread count from 0 to 4096: x"
    "negative thread count@--threads=-1 good.txt@64@eon: -T needs a thread count from 0 to 4096: -1"
    "one thread@-T1 -o one.eon good.txt@0@-@one.eon"
)

for row in "${cases[@]}"; do
    IFS='@' read -r name arguments status line made <<<"$row"
    new_case "$name"
    make_text good.txt 2000
    make_eon good.eon 2000
    make_eon cut.eon 20000
    truncate -s 300 cut.eon
    { cat good.eon; printf 'more'; } >more.eon
    mkdir dir
    make_text kept.txt 100
    echo old >kept.txt.eon
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status "$status"
    if [ "$line" = - ]; then expect_no_stderr; else expect_err_line "$line"; fi
    if [ "$status" -eq 64 ]; then
        expect_err_line "Usage: eon .*"
        expect_listing "cut.eon dir good.eon good.txt kept.txt kept.txt.eon more.eon"
    fi
    [ -z "$made" ] || expect_file "$made"
done

new_case "--help and --version"
run --help
expect_status 0
expect_out_line "Usage: eon .*"
tr '\n' ' ' <"$OUT" | tr -s ' ' | grep -q "Exit status: 0 success, 1 an error, 2 a warning (a file skipped or refused), 64 a usage error" ||
    fail "--help does not state the exit statuses"
expect_no_stderr
cp "$OUT" "$WORK/help"
run -V
expect_status 0
expect_out_line "eon [0-9]+\\.[0-9]+\\.[0-9]+"

# Every option of the help text is accepted (given before --help, an unknown one
# would stop the run with 64), and every accepted option is in the help text.
# option @ takes an argument
options=(
    "-d@" "--decompress@" "-o@x" "--output@x" "--output-dir@x" "-c@" "--stdout@"
    "-f@" "--force@" "--rm@" "-k@" "--keep@" "-r@" "--recursive@" "--no-check@" "-t@" "--test@" "-l@" "--list@" "--detect@"
    "-T@2" "--threads@3" "--diagnostics@" "-q@" "--quiet@" "-v@" "--verbose@" "--progress@"
    "--no-progress@" "-h@" "--help@" "-V@" "--version@"
)
for row in "${options[@]}"; do
    IFS='@' read -r option argument <<<"$row"
    new_case "help names $option"
    grep -Eq -- "(^|[ ,])$option([ ,]|$)" "$WORK/help" || fail "--help does not mention $option"
    # shellcheck disable=SC2086 # an empty argument must vanish
    run $option $argument --help
    expect_status 0
done
new_case "no option in the help text is left out of the table above"
grep -Eo -- '(^|[ ,])--?[a-zA-Z][a-z-]*' "$WORK/help" | tr -d ' ,' | sort -u >"$WORK/named"
for option in $(cat "$WORK/named"); do
    printf '%s\n' "${options[@]}" | grep -q -- "^$option@" || fail "untested option $option in --help"
done

options_named <"$WORK/help" >"$WORK/help-options"
render_manual >"$WORK/manual" 2>"$WORK/manual-errors" || echo "groff failed" >>"$WORK/manual-errors"
# The page's entries are the tags of its OPTIONS (the line after each .TP, roff
# escapes taken off); the README's are the first column of its option table.
awk '/^\.SH/ { inside = ($0 == ".SH OPTIONS") }
     inside && previous == ".TP" { print }
     { previous = $0 }' "$MANUAL" |
    sed -e 's/\\%//g' -e 's/\\-/-/g' -e 's/\\f[A-Z]//g' -e 's/^\.[A-Z]* //' |
    options_named >"$WORK/page-options"
options_named <"$WORK/manual" >"$WORK/page-all"
readme_section "Using the tool" >"$WORK/readme"
grep '^|' "$WORK/readme" | cut -d'|' -f2 | options_named >"$WORK/readme-table"
options_named <"$WORK/readme" >"$WORK/readme-all"

# Every option of --help has an entry of its own in both lists, and whatever option
# the page or the README's section on the tool names anywhere (examples too) is one
# of --help.
# options named @ must all be in @ what is wrong otherwise
agreements=(
    "help-options@page-options@without an entry in the manual page's OPTIONS"
    "help-options@readme-table@without a row in the README's option table"
    "page-all@help-options@named by the manual page, unknown to --help"
    "readme-all@help-options@named by the README, unknown to --help"
)
for row in "${agreements[@]}"; do
    IFS='@' read -r named place what <<<"$row"
    new_case "options $what"
    [ ! -s "$WORK/manual-errors" ] || fail "the manual page did not render: $(head -3 "$WORK/manual-errors")"
    [ -s "$WORK/$place" ] || fail "no option found in $place"
    missing=$(comm -23 "$WORK/$named" "$WORK/$place" | tr '\n' ' ')
    [ -z "$missing" ] || fail "$missing"
done

finish
