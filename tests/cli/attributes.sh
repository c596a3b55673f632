# Outputs take the input's permission bits and modification time, whether they
# are new or replace an old file, and when eon runs as root the input's owner and
# group (gzip's habit); otherwise they belong to whoever ran eon.
. "$(dirname "$0")/lib.sh"

# mode @ modification time (touch -d) @ operation @ old output present @ owner
# given to the input first, as root (- : the input stays ours)
cases=(
    "640@2001-02-03 04:05:06@compress@no@-"
    "755@1999-12-31 23:59:59@compress@yes@nobody:nogroup"
    "600@2010-06-15 12:00:00.5@restore@no@nobody:nogroup"
    "444@2020-01-01 00:00:00@restore@yes@-"
    "640@2020-01-01 00:00:00@restore@no@daemon:nogroup"
)
root=$([ "$(id -u)" = 0 ] && echo yes || echo no)
[ $root = yes ] || echo "not root: outputs are checked to be ours, not given to other owners"

for row in "${cases[@]}"; do
    IFS='@' read -r mode mtime operation old owner <<<"$row"
    new_case "$operation, mode $mode, $mtime, old output $old, owner $owner"
    make_text plain 20000
    if [ "$operation" = compress ]; then
        input=plain output=plain.eon arguments="-f plain"
    else
        "$EON" -c plain >plain.eon
        rm plain
        input=plain.eon output=plain arguments="-d -f plain.eon"
    fi
    [ "$old" = no ] || { echo old >"$output"; chmod 666 "$output"; }
    [ "$owner" = - ] || [ $root = no ] || chown "$owner" "$input"
    chmod "$mode" "$input"
    touch -d "$mtime" "$input"
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run $arguments
    expect_status 0
    expected_mode=$mode
    if [ "$ON_WINDOWS" = yes ]; then
        # Windows keeps one permission, the read-only attribute, which Wine shows as
        # the write bits: an input the owner cannot write gives a read-only output,
        # any other a file as new files are made.
        if [ $((0$mode & 0200)) -eq 0 ]; then expected_mode=444; else expected_mode=$(printf %o $((0666 & ~0$(umask)))); fi
    fi
    [ "$(stat -c %a "$output")" = "$expected_mode" ] ||
        fail "mode $(stat -c %a "$output"), expected $expected_mode"
    [ "$(stat -c %y "$output")" = "$(stat -c %y "$input")" ] ||
        fail "modification time $(stat -c %y "$output"), expected $(stat -c %y "$input")"
    # As root the input's owner (ours too when it was left alone); otherwise ours.
    if [ $root = yes ] && [ "$ON_WINDOWS" = no ]; then  # Windows files have no such owner
        expected_owner=$(stat -c %U:%G "$input")
    else
        expected_owner=$(id -un):$(id -gn)
    fi
    [ "$(stat -c %U:%G "$output")" = "$expected_owner" ] ||
        fail "owner $(stat -c %U:%G "$output"), expected $expected_owner"
done

finish
