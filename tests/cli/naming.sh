# Output names: compression appends ".eon"; restoring cuts the last extension of
# the file name and refuses a name with none or an empty result. Inputs are kept.
. "$(dirname "$0")/lib.sh"

# input name | mode | expected output name ("-": refused with a warning)
cases=(
    "notes.txt|compress|notes.txt.eon"
    "archive.tar|compress|archive.tar.eon"
    "with space|compress|with space.eon"
    "報告.txt|compress|報告.txt.eon"
    "notes.txt.eon|restore|notes.txt"
    "a.b.eon|restore|a.b"
    "x.eon.eon|restore|x.eon"
    "data.bin|restore|data"
    "file.|restore|file"
    "noext|restore|-"
    ".eon|restore|-"
    "dir.d/noext|restore|-"
)

WINDOWS_SKIPS=(
    "restore file.@Windows drops a trailing dot from a name: no file can be called 'file.' there"
)

original="$WORK/original"
make_text "$original" 5000
for row in "${cases[@]}"; do
    IFS='|' read -r input mode expected <<<"$row"
    new_case "$mode $input" || continue
    mkdir -p "$(dirname "$input")"
    if [ "$mode" = compress ]; then
        cp "$original" "$input"
        run "$input"
    else
        "$EON" -c "$original" >"$input"
        run -d "$input"
    fi
    folder=$(dirname "$input")
    if [ "$expected" = - ]; then
        expect_status 2
        expect_err_line "eon: $input: has no extension .*; use -o"
        (cd "$folder" && expect_listing "$(basename "$input")")
        continue
    fi
    expect_status 0
    expect_no_stderr
    both=$(printf '%s\n' "$(basename "$input")" "$expected" | sort | tr '\n' ' ')
    (cd "$folder" && expect_listing "${both% }")
    if [ "$mode" = compress ]; then
        "$EON" -dc "$folder/$expected" >"$WORK/restored"
        expect_same "$WORK/restored" "$original"
    else
        expect_same "$folder/$expected" "$original"
    fi
done

finish
