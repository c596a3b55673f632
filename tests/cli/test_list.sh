# -t decodes fully and writes nothing; -l reads the header and the check trailer
# only. Both say ok, truncated or damaged per file, with the engine's code, and fail
# on a bad file; -t also fails on data that does not match the check (208) and warns
# of bytes after the compressed data and of fill bits that are not 0 (status 2).
. "$(dirname "$0")/lib.sh"

make_text "$WORK/text" 30000
"$EON" -c "$WORK/text" >"$WORK/good.eon"
good_size=$(stat -c %s "$WORK/good.eon")
head -c $((good_size - 100)) "$WORK/good.eon" >"$WORK/truncated.eon"
printf "eon;5;'a'2'b'2\r\n\x00" >"$WORK/bad_sums.eon"      # frequencies add up to 4, not 5
printf "eon;30000;'a'2'b" >"$WORK/cut_header.eon"          # ends inside the frequency list
cp "$DATA/aab.eon" "$WORK/aab.eon"                          # 17 bytes for "aab"
"$EON" -c --no-check "$WORK/text" >"$WORK/nocheck.eon"
nocheck_size=$(stat -c %s "$WORK/nocheck.eon")
{ cat "$WORK/good.eon"; printf 'garbage'; } >"$WORK/trailing.eon"  # 7 bytes after the check
cp "$WORK/good.eon" "$WORK/flipped.eon"                      # a stream byte changed
printf '\xff' | dd of="$WORK/flipped.eon" bs=1 seek=5000 conv=notrunc 2>/dev/null
cp "$WORK/nocheck.eon" "$WORK/flipped_nocheck.eon"
printf '\xff' | dd of="$WORK/flipped_nocheck.eon" bs=1 seek=5000 conv=notrunc 2>/dev/null
cp "$WORK/good.eon" "$WORK/bad_trailer.eon"                  # the end magic changed
printf 'X' | dd of="$WORK/bad_trailer.eon" bs=1 seek=$((good_size - 2)) conv=notrunc 2>/dev/null
printf "eon;3;'a'2'b'1\r\n\x21" >"$WORK/fill.eon"            # a, a, b and a fill bit set
printf "eon;3;'a'2'b'1\r\n\xE0" >"$WORK/counts.eon"          # b, b, b: not the counts
printf "0e2;7;abcdefg" >"$WORK/z.0e2"
cp "$WORK/text" "$WORK/plain.txt"
good_saved=$(awk "BEGIN { printf \"%.1f%%\", 100 - 100 * $good_size / 30000 }")
good_values=$(od -An -v -tx1 "$WORK/text" | tr -s ' ' '\n' | grep -v '^$' | sort -u | wc -l)

# file @ -t status @ -t stdout line (- : none) @ -t stderr line (- : none) @
# -l row: compressed uncompressed saved values check status (- : no row) @ -l status
# (-l reads no stream: a changed stream byte is found by -t alone)
cases=(
    "good.eon@0@good.eon: ok@-@$good_size 30000 $good_saved $good_values yes ok@0"
    "nocheck.eon@0@nocheck.eon: ok@-@$nocheck_size 30000 .* $good_values no ok@0"
    "aab.eon@0@aab.eon: ok@-@17 3 -466.7% 2 no ok@0"
    "truncated.eon@1@-@eon: truncated.eon: truncated: .* \\(result 205\\)@$((good_size - 100)) 30000 .* - truncated\\(205\\)@1"
    "bad_sums.eon@1@-@eon: bad_sums.eon: damaged: .* \\(result 204\\)@17 - - - - damaged\\(204\\)@1"
    "cut_header.eon@1@-@eon: cut_header.eon: damaged: .* \\(result 204\\)@16 - - - - damaged\\(204\\)@1"
    "trailing.eon@2@trailing.eon: ok@eon: trailing.eon: 7 bytes after the compressed data ignored@$((good_size + 7)) 30000 .* yes ok@0"
    "flipped.eon@1@-@eon: flipped.eon: check failed: .* \\(result 208\\)@$good_size 30000 .* yes ok@0"
    "flipped_nocheck.eon@1@-@eon: flipped_nocheck.eon: check failed: .* \\(result 208\\)@$nocheck_size 30000 .* no ok@0"
    "bad_trailer.eon@1@-@eon: bad_trailer.eon: damaged: the header or its check trailer .* \\(result 204\\)@$good_size - - - - damaged\\(204\\)@1"
    "fill.eon@2@fill.eon: ok@eon: fill.eon: the fill bits after the last code are not 0@17 3 -466.7% 2 no ok@0"
    "counts.eon@1@-@eon: counts.eon: check failed: .* \\(result 208\\)@17 3 -466.7% 2 no ok@0"
    "plain.txt@1@-@eon: plain.txt: not an eon file@-@1"
    "z.0e2@1@-@eon: z.0e2: .* \\(result 600\\)@-@1"
)

for row in "${cases[@]}"; do
    IFS='@' read -r file t_status t_out t_err l_row l_status <<<"$row"
    new_case "-t $file"
    cp "$WORK/$file" .
    run -t "$file"
    expect_status "$t_status"
    if [ "$t_out" = - ]; then expect_no_stdout; else expect_out_line "$t_out"; fi
    if [ "$t_err" = - ]; then expect_no_stderr; else expect_err_line "$t_err"; fi
    expect_listing "$file"

    new_case "-l $file"
    cp "$WORK/$file" .
    run -l "$file"
    expect_status "$l_status"
    if [ "$l_row" = - ]; then
        ! grep -q -- " $file\$" "$OUT" || fail "a row for a file that is not an eon file"
    else
        expect_out_line " *compressed +uncompressed +saved +values +check +status +name"
        # Squeeze the columns so the row compares field by field.
        tr -s ' ' <"$OUT" | sed 's/^ //' | grep -Eqx -- "$l_row $file" ||
            fail "no row '$l_row $file' in: $(tail -1 "$OUT")"
    fi
    ! grep -q '(totals)' "$OUT" || fail "a totals line for one file"
    expect_listing "$file"
done

new_case "-t -q prints nothing for a good file"
cp "$WORK/good.eon" .
run -t -q good.eon
expect_status 0
expect_no_stdout
expect_no_stderr

new_case "-t -q leaves out the line for ignored bytes, not the status"
cp "$WORK/trailing.eon" .
run -t -q trailing.eon
expect_status 2
expect_no_stdout
expect_no_stderr

# -v gives the space saved as -l does, compressing, restoring and testing alike.
# name @ eon arguments (text: the uncompressed sample, good.eon: its eon file) @
# stream @ the line (regex)
verbose=(
    "-t -v@-t -v good.eon@stdout@good.eon: ok \\($good_size -> 30000 bytes, $good_saved saved, [0-9.]+ MB/s\\)"
    "-v compressing@-v -o made.eon text@stderr@text: 30000 -> $good_size bytes, $good_saved saved, [0-9.]+ MB/s -> made.eon"
    "-v restoring@-d -v -o made good.eon@stderr@good.eon: $good_size -> 30000 bytes, $good_saved saved, [0-9.]+ MB/s -> made"
)
for row in "${verbose[@]}"; do
    IFS='@' read -r name arguments stream line <<<"$row"
    new_case "$name gives the space saved"
    cp "$WORK/good.eon" "$WORK/text" .
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status 0
    if [ "$stream" = stdout ]; then expect_out_line "$line"; else expect_err_line "$line"; fi
done

new_case "-l -q has no heading"
cp "$WORK/good.eon" "$WORK/aab.eon" .
run -l -q good.eon aab.eon
expect_status 0
! grep -q 'uncompressed' "$OUT" || fail "a heading despite -q"
[ "$(tr -s ' ' <"$OUT" | awk '{ print $NF }' | tr '\n' ' ')" = "good.eon aab.eon " ] ||
    fail "expected the rows of good.eon and aab.eon, in that order: $(cat "$OUT")"

new_case "-l over several files ends with totals of the rows whose header was read"
cp "$WORK/good.eon" "$WORK/aab.eon" "$WORK/truncated.eon" "$WORK/bad_sums.eon" .
run -l good.eon aab.eon truncated.eon bad_sums.eon
expect_status 1
compressed=$((good_size + 17 + good_size - 100))
uncompressed=$((30000 + 3 + 30000))
saved=$(awk "BEGIN { printf \"%.1f%%\", 100 - 100 * $compressed / $uncompressed }")
[ "$(tail -1 "$OUT" | tr -s ' ' | sed 's/^ //')" = "$compressed $uncompressed $saved - - - (totals)" ] ||
    fail "last line '$(tail -1 "$OUT")', expected totals $compressed $uncompressed $saved"
[ "$(grep -c . "$OUT")" = 6 ] || fail "expected a heading, four rows and totals: $(cat "$OUT")"

new_case "-t over several files reports each and fails for the bad one"
cp "$WORK/good.eon" "$WORK/truncated.eon" "$WORK/aab.eon" .
run -t good.eon truncated.eon aab.eon
expect_status 1
expect_out_line "good.eon: ok"
expect_out_line "aab.eon: ok"
expect_err_line "eon: truncated.eon: .* \\(result 205\\)"

finish
