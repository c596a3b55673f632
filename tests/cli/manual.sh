# The manual page: groff formats it without a single warning, it has the sections
# a reader looks for, its version is the tool's, its result codes are exactly those
# of engine.h with the tool's words for each, its environment names every variable
# the tool reads, and no option in it is written with a bare hyphen. The README's
# result-code table holds the same codes. (The options are held to --help in
# exit_codes.sh.)
. "$(dirname "$0")/lib.sh"

new_case "groff -man -ww formats the page without a warning"
groff -man -Tutf8 -ww -z "$MANUAL" >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
expect_no_stdout

render_manual >"$WORK/manual" 2>"$WORK/manual-errors" || echo "groff failed" >>"$WORK/manual-errors"

new_case "the sections, in order"
[ ! -s "$WORK/manual-errors" ] || fail "the page did not render: $(head -3 "$WORK/manual-errors")"
sections=$(grep -E '^[A-Z][A-Z ]*$' "$WORK/manual" | tr '\n' '/')
expected="NAME/SYNOPSIS/DESCRIPTION/OPTIONS/EXIT STATUS/RESULT CODES/ENVIRONMENT/FILES/NOTES/EXAMPLES/SEE ALSO/"
[ "$sections" = "$expected" ] || fail "sections '$sections', expected '$expected'"

new_case "the page's version is the tool's"
run -V
page_version=$(sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "\([^"]*\)".*/\1/p' "$MANUAL")
[ "$page_version" = "$(cat "$OUT")" ] || fail ".TH says '$page_version', eon -V '$(cat "$OUT")'"

# The codes of engine.h (name value), the tool's words for each (name TAB words,
# adjacent string literals joined), and the page's entries (value TAB entry text).
grep -Eo '^constexpr int (RESULT|KIND)_[A-Z0-9_]+ += [0-9]+' "$SOURCE/engine/engine.h" |
    awk '{ print $3, $5 }' >"$WORK/codes"
tr '\n' ' ' <"$SOURCE/library/eon_result_text.cpp" |
    grep -Eo '\{(RESULT|KIND)_[A-Z0-9_]+, *for_translation\( *"[^"]*"( *"[^"]*")*\)\}' |
    sed -E 's/^\{([A-Z0-9_]+), *for_translation\( *"(.*)"\)\}$/\1\t\2/; s/" *"//g' >"$WORK/words"
manual_section "RESULT CODES" <"$WORK/manual" |
    awk '/^       [0-9]+( |$)/ { if (code != "") print code "\t" text; code = $1; $1 = ""
                                  text = $0; sub(/^ +/, "", text); next }
         code != "" && NF { text = text " " $0 }
         END { if (code != "") print code "\t" text }' |
    tr -s ' ' >"$WORK/entries"

new_case "every result code of engine.h has an entry with the tool's words"
[ -s "$WORK/codes" ] || fail "no result code found in engine.h"
while read -r name value; do
    words=$(awk -F '\t' -v name="$name" '$1 == name { print $2 }' "$WORK/words")
    entry=$(awk -F '\t' -v code="$value" '$1 == code { print $2 }' "$WORK/entries")
    if [ -z "$words" ]; then
        fail "$name ($value) has no words in library/eon_result_text.cpp"
    elif [ -z "$entry" ]; then
        fail "$name ($value) has no entry in RESULT CODES"
    else
        case "$entry " in
        "$words "*) ;;
        *) fail "the entry of $value does not begin with '$words': '$entry'" ;;
        esac
    fi
done <"$WORK/codes"

new_case "no entry in RESULT CODES for a code that engine.h lacks"
[ -s "$WORK/entries" ] || fail "no entry found in RESULT CODES"
cut -f1 "$WORK/entries" | while read -r value; do
    grep -q " $value\$" "$WORK/codes" || echo "$value"
done >"$WORK/unknown"
[ ! -s "$WORK/unknown" ] || fail "entries for unknown codes: $(tr '\n' ' ' <"$WORK/unknown")"

new_case "the README's result-code table holds exactly the codes of engine.h"
readme_section "Result codes" | sed -nE 's/^\| ([0-9]+) \|.*/\1/p' | sort -n >"$WORK/readme-codes"
awk '{ print $2 }' "$WORK/codes" | sort -n >"$WORK/engine-codes"
cmp -s "$WORK/readme-codes" "$WORK/engine-codes" ||
    fail "README has $(tr '\n' ' ' <"$WORK/readme-codes"), engine.h $(tr '\n' ' ' <"$WORK/engine-codes")"

new_case "ENVIRONMENT names every variable the tool reads"
manual_section ENVIRONMENT <"$WORK/manual" >"$WORK/environment"
variables=$(cat "$SOURCE"/cli/*.cpp | grep -Eo 'getenv\("[A-Za-z_][A-Za-z0-9_]*"\)' | cut -d'"' -f2 | sort -u)
[ -n "$variables" ] || fail "no getenv found in the tool's sources"
for variable in $variables; do
    grep -Eq "^       $variable( |$)" "$WORK/environment" || fail "ENVIRONMENT lacks $variable"
done

# A bare "-" becomes a Unicode hyphen in UTF-8 output on newer groff, which a reader
# cannot paste into a shell; "\-" is always the hyphen-minus.
new_case "every option is written with \\-"
grep -v '^\.\\"' "$MANUAL" | grep -nE '(^|[ "(]|\\f[BIRP]|\\%)-[-A-Za-z]' >"$WORK/bare" &&
    fail "bare hyphens: $(head -3 "$WORK/bare" | tr '\n' ' ')"

finish
