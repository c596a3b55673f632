# Where outputs go: beside the input by default (not into the current folder),
# to -o PATH, or into --output-dir DIR; the combinations that cannot work.
. "$(dirname "$0")/lib.sh"

# An output name of 255 bytes, the most a name may have: its temporary name beside
# it is cut short to fit.
long=$(printf 'n%.0s' $(seq 247)).txt

# name | setup | eon arguments | status | file that must hold the output (or -) |
# what it must restore to / be equal to | files that must not exist
cases=(
    "over an older output with a name of 255 bytes (-f)|make_text $long 900; echo old >$long.eon|-f $long|0|$long.eon|$long|-"
    "beside its input in another folder|mkdir in; make_text in/a.txt 900|in/a.txt|0|in/a.txt.eon|in/a.txt|a.txt.eon"
    "compress to -o|make_text a.txt 900|-o out.bin a.txt|0|out.bin|a.txt|a.txt.eon"
    "compress to -o in a folder|make_text a.txt 900; mkdir sub|-o sub/x a.txt|0|sub/x|a.txt|a.txt.eon"
    "restore to -o|make_text a.txt 900; \"\$EON\" a.txt; mv a.txt orig|-d -o restored a.txt.eon|0|restored|orig|a.txt"
    "restore a name without extension to -o|make_eon noext 900|-d -o plain noext|0|plain|-|noext.eon"
    "compress into --output-dir|make_text a.txt 900; make_text b.txt 700; mkdir out|--output-dir out a.txt b.txt|0|out/b.txt.eon|b.txt|a.txt.eon"
    "restore into --output-dir|make_text a.txt 900; \"\$EON\" a.txt; mkdir out|-d --output-dir=out a.txt.eon|0|out/a.txt|a.txt|-"
    "inputs from several folders into one --output-dir|mkdir p q out; make_text p/a 900; make_text q/b 800|--output-dir out p/a q/b|0|out/b.eon|q/b|q/b.eon"
    "--output-dir missing|make_text a.txt 900|--output-dir nowhere a.txt|1|-|-|a.txt.eon"
    "-o with two files|make_text a 900; make_text b 900|-o x a b|64|-|-|x"
    "-o with -c|make_text a 900|-o x -c a|64|-|-|x"
    "-o with --output-dir|make_text a 900; mkdir out|-o x --output-dir out a|64|-|-|x"
)

for row in "${cases[@]}"; do
    IFS='|' read -r name setup arguments status output equal absent <<<"$row"
    new_case "$name"
    eval "$setup"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status "$status"
    if [ "$output" != - ]; then
        expect_file "$output"
        case "$arguments" in
        -d*) [ "$equal" = - ] || expect_same "$output" "$equal" ;;
        *) "$EON" -dc "$output" >"$WORK/restored" && expect_same "$WORK/restored" "$equal" ;;
        esac
    fi
    [ "$absent" = - ] || expect_no_file "$absent"
    [ "$status" -ne 64 ] || expect_err_line "Usage: eon .*"
    [ -z "$(find . -name '.*.eon-*')" ] || fail "temporary file left behind"
done

finish
