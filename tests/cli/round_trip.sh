# `eon FILE` then `eon -d FILE.eon` gives back FILE byte for byte, through files
# and through pipes, for inputs of every shape the engine accepts; with or without
# the check, which is only appended: the file without it is the file with it, cut
# where its bit stream ends. The files kept from earlier versions restore too.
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

# The eon files kept from eon 0.1.0 (tests/data/kept, README there) restore to the
# digests published beside them, from the file and from a pipe, and joined end to end
# to their contents one after another.
# file | SHA-256 of the restored bytes
one_mib=d044ccaaf8de9765ff14ffba933a4be5514c21f7b61d04dc31037b6aaf94577a
three_mib=c545ee3f4792c7a2c86868e8b3d7c6bdc544e7ad25abd4c409bb1afe5da81b96
kept=(
    "one-mib.checked.eon|$one_mib"
    "one-mib.plain.eon|$one_mib"
    "three-mib.checked.eon|$three_mib"
    "three-mib.plain.eon|$three_mib"
)
new_case "kept files of eon 0.1.0"
joined_digests=""
for row in "${kept[@]}"; do
    IFS='|' read -r file digest <<<"$row"
    cp "$DATA/kept/$file" .
    run -d -o restored "$file"
    expect_status 0
    [ "$(sha256sum <restored | cut -d' ' -f1)" = "$digest" ] || fail "$file restores to other bytes"
    [ "$("$EON" -dc <"$file" | sha256sum | cut -d' ' -f1)" = "$digest" ] ||
        fail "$file from a pipe restores to other bytes"
    cat restored >>joined_plain
    cat "$file" >>joined.eon
    rm restored
done
"$EON" -dc <joined.eon | cmp -s - joined_plain || fail "the kept files joined restore to other bytes"
expect_no_leftovers

finish
