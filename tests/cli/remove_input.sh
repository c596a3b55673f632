# --rm removes an input only once its output is complete and in place; a failure
# or a refusal keeps it, and so do bytes after the compressed data, which the
# restored file does not hold.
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

finish
