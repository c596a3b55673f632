# `eon FILE` then `eon -d FILE.eon` gives back FILE byte for byte, through files
# and through pipes, for inputs of every shape the engine accepts; with or without
# the check, which is only appended: the file without it is the file with it, cut
# where its bit stream ends.
. "$(dirname "$0")/lib.sh"

# name | how the sample is made
cases=(
    "two bytes|printf ab"
    "aab|printf aab"
    "header bytes as data|printf \"'\\r\\n;0123456789';;\\r\\r\\n\""
    "all 256 values|make_all_bytes /dev/stdout"
    "random 300 kB|make_random /dev/stdout 300000"
    "text 1.5 MB|make_text /dev/stdout 1500000"
)

for row in "${cases[@]}"; do
    IFS='|' read -r name generator <<<"$row"
    new_case "$name"
    eval "$generator" >sample
    cp sample original

    run sample
    expect_status 0
    rm sample
    run -d sample.eon
    expect_status 0
    expect_same sample original
    expect_listing "original sample sample.eon"

    "$EON" -c <original | "$EON" -d >piped 2>"$ERR"
    expect_same piped original
    expect_no_leftovers

    run --no-check -o plain.eon original
    expect_status 0
    plain_size=$(stat -c %s plain.eon)
    [ "$plain_size" -lt "$(stat -c %s sample.eon)" ] || fail "the file without the check is not shorter"
    cmp -s -n "$plain_size" plain.eon sample.eon || fail "the check is not only appended"
    "$EON" -dc plain.eon >restored 2>"$ERR"
    expect_same restored original
    rm plain.eon restored piped
done

finish
