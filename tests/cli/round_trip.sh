# `eon FILE` then `eon -d FILE.eon` gives back FILE byte for byte, through files
# and through pipes, for inputs of every shape the engine accepts.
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
done

finish
