# Output names: compression appends ".eon"; restoring cuts the last extension of
# the file name and refuses a name with none or an empty result. Inputs are kept.
# The program's own name: started as eoncat the tool restores to standard output,
# as uneon it restores, as anything else it compresses.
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
    "started as *@a link to the launcher starts eon.exe by its own name (windows.sh runs copies named otherwise)"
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

# the name eon is started by (a link in bin/) | its arguments | what it does: writes
# the restored data to standard output, restores notes.txt, or compresses notes.txt
programs=(
    "eoncat|notes.txt.eon|to stdout"
    "uneon|notes.txt.eon|restores"
    "uneon|-c notes.txt.eon|to stdout"
    "eoncat|-q notes.txt.eon|to stdout"
    "eon|notes.txt|compresses"
    "my-eoncat|notes.txt|compresses"
    "uneon2|notes.txt|compresses"
)
for row in "${programs[@]}"; do
    IFS='|' read -r name arguments does <<<"$row"
    new_case "started as $name $arguments" || continue
    mkdir bin
    ln -s "$EON" "bin/$name"
    cp "$original" notes.txt
    [ "$does" = compresses ] || { "$EON" --rm notes.txt && expect_file notes.txt.eon; }
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$PWD/bin/$name" $arguments </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    expect_no_stderr
    case $does in
    "to stdout")
        expect_same "$OUT" "$original"
        expect_listing "bin notes.txt.eon"
        ;;
    restores)
        expect_no_stdout
        expect_same notes.txt "$original"
        expect_listing "bin notes.txt notes.txt.eon"
        ;;
    compresses)
        expect_no_stdout
        expect_listing "bin notes.txt notes.txt.eon"
        "$EON" -dc notes.txt.eon >"$WORK/restored"
        expect_same "$WORK/restored" "$original"
        ;;
    esac
done

finish
