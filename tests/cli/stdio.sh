# -c and standard input: data on standard output is the same as the file output,
# several files compressed to it are their eon files one after another, inputs are
# kept, standard input is compressed as it comes (in members, with nothing in
# TMPDIR), an eon file on standard input is restored as it arrives with no copy
# (members one after another, as from a file), and compressed data is not written
# to a terminal without -f.
. "$(dirname "$0")/lib.sh"

new_case "reference outputs"
make_text "$WORK/a.txt" 40000
make_random "$WORK/b.bin" 20000
make_text "$WORK/c.txt" 1000000  # restored in several blocks, with progress reports between
(cd "$WORK" && "$EON" a.txt && "$EON" b.bin && "$EON" c.txt) || fail "could not make the reference outputs"
cat "$WORK/a.txt" "$WORK/b.bin" >"$WORK/a_then_b"
cat "$WORK/a.txt.eon" "$WORK/b.bin.eon" >"$WORK/a_then_b.eon"

# name @ shell command @ status @ file its stdout must equal (- : empty) @ entries
# the folder must hold afterwards [@ a stderr line (regex)]. The folder starts with
# copies of those of the listed entries that are reference files (a.txt, b.bin and
# their .eon). A restore to standard output writes no restored file anywhere (a
# file-size limit below its size shows it). A standard stream closed at the start
# must not become the output file, nor the copy of standard input: the progress
# line would be written into it.
cases=(
    "compress -c@\"\$EON\" -c a.txt@0@a.txt.eon@a.txt b.bin b.bin.eon"
    "compress stdin, no FILE@\"\$EON\" <a.txt@0@a.txt.eon@a.txt b.bin b.bin.eon"
    "compress stdin as -@\"\$EON\" - <a.txt@0@a.txt.eon@a.txt b.bin b.bin.eon"
    "compress a pipe@cat a.txt | \"\$EON\"@0@a.txt.eon@a.txt b.bin b.bin.eon"
    "restore -c@\"\$EON\" -dc a.txt.eon@0@a.txt@a.txt.eon b.bin b.bin.eon"
    "compress -o -, standard output as with the other tools@\"\$EON\" -o - a.txt@0@a.txt.eon@a.txt b.bin b.bin.eon"
    "restore -o -@\"\$EON\" -d -o - a.txt.eon@0@a.txt@a.txt.eon b.bin b.bin.eon"
    "restore stdin -o -@\"\$EON\" -d -o - <a.txt.eon@0@a.txt@a.txt.eon b.bin b.bin.eon"
    "restore stdin@\"\$EON\" -d <a.txt.eon@0@a.txt@a.txt.eon b.bin b.bin.eon"
    "restore a pipe@cat a.txt.eon | \"\$EON\" -d -@0@a.txt@a.txt.eon b.bin b.bin.eon"
    "restore two files one after another@\"\$EON\" -dc a.txt.eon b.bin.eon@0@a_then_b@a.txt.eon b.bin.eon"
    "stdin to -o@\"\$EON\" -o named.eon <a.txt; cmp -s named.eon a.txt.eon@0@-@a.txt a.txt.eon b.bin b.bin.eon named.eon"
    "restore stdin to -o@\"\$EON\" -d -o named <a.txt.eon; cmp -s named a.txt@0@-@a.txt a.txt.eon b.bin b.bin.eon named"
    "plain stdin is not restored@\"\$EON\" -d <a.txt@1@-@a.txt b.bin b.bin.eon"
    "two files compressed to stdout, one member after another@\"\$EON\" -c a.txt b.bin@0@a_then_b.eon@a.txt b.bin"
    "two files compressed to -o -@\"\$EON\" -o - a.txt b.bin@0@a_then_b.eon@a.txt b.bin"
    "-o - keeps the input with --rm refused@\"\$EON\" --rm -o - a.txt@64@-@a.txt"
    "--diagnostics with data on stdout@\"\$EON\" --diagnostics -dc a.txt.eon@64@-@a.txt.eon"
    "restore -dc streams, no restored file in between@prlimit --fsize=30000 \"\$EON\" -dc a.txt.eon | cat@0@a.txt@a.txt.eon"
    "restore stdin streams, nothing copied@prlimit --fsize=1000 \"\$EON\" -d <a.txt.eon | cat@0@a.txt@a.txt.eon"
    "restore a pipe with no TMPDIR to copy it to@cat a.txt.eon | TMPDIR=/nonexistent \"\$EON\" -d@0@a.txt@a.txt.eon"
    "restore a joined file@cat a.txt.eon b.bin.eon >ab.eon; \"\$EON\" -dc ab.eon@0@a_then_b@a.txt.eon ab.eon b.bin.eon"
    "restore joined files from a pipe@cat a.txt.eon b.bin.eon | \"\$EON\" -dc@0@a_then_b@a.txt.eon b.bin.eon"
    "restore joined files from a pipe to -o@cat a.txt.eon b.bin.eon | \"\$EON\" -d -o ab; cmp -s ab \$WORK/a_then_b@0@-@a.txt.eon ab b.bin.eon"
    "a plain pipe is no eon file, said at once@yes | \"\$EON\" -d@1@-@a.txt b.bin b.bin.eon@eon: \\(stdin\\): not an eon file"
    "restore from a closed stdin@\"\$EON\" -d <&-@1@-@b.bin@eon: \\(stdin\\): cannot read standard input: Bad file descriptor"
    "compress with stderr closed@EON_PROGRESS_DELAY_MS=0 \"\$EON\" --progress -o x.eon c.txt 2>&- && cmp -s x.eon \$WORK/c.txt.eon@0@-@c.txt x.eon"
    "restore with stdin and stderr closed@EON_PROGRESS_DELAY_MS=0 \"\$EON\" -d --progress -o x c.txt.eon <&- 2>&- && cmp -s x \$WORK/c.txt@0@-@c.txt.eon x"
    "compress -c with stdout closed@\"\$EON\" -c a.txt >&-@1@-@a.txt@eon: a.txt: cannot write to standard output: Bad file descriptor \\(result 103\\)"
    "compress with stdin closed@\"\$EON\" -o x.eon <&-@1@-@b.bin@eon: \\(stdin\\): read error, or the input changed while being compressed: Bad file descriptor \\(result 106\\)"
    "not an eon file on standard input, said at once: restore@yes | prlimit --fsize=100000 \"\$EON\" -d@1@-@a.txt@eon: \\(stdin\\): not an eon file"
    "not an eon file on standard input, said at once: test@yes | prlimit --fsize=100000 \"\$EON\" -t@1@-@a.txt@eon: \\(stdin\\): not an eon file"
    "not an eon file on standard input, said at once: list@yes | prlimit --fsize=100000 \"\$EON\" -l@1@-@a.txt@eon: \\(stdin\\): not an eon file"
)

WINDOWS_SKIPS=(
    "restore*streams*@prlimit --fsize: Windows has no file-size limit"
    "*said at once*@prlimit --fsize: Windows has no file-size limit"
    "restore with stdin and stderr closed@Wine starts a program whose Linux standard input and error are closed with files of its own there"
    "restore from a closed stdin@Wine starts a program whose Linux standard input is closed with a file of its own there"
    "compress with stdin closed@Wine starts a program whose Linux standard input is closed with a file of its own there"
    "data to a terminal with -f@Wine's console draws each character with cursor controls between them"
    "restored data to a terminal*@Wine's console draws each character with cursor controls between them"
    "compress from a terminal with -f@keys typed into the pseudo-terminal do not reach Wine's console input"
)

for row in "${cases[@]}"; do
    IFS='@' read -r name command status expected_out listing line <<<"$row"
    new_case "$name" || continue
    for entry in $listing; do
        [ -e "$WORK/$entry" ] && cp "$WORK/$entry" .
    done
    eval "$command" </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status "$status"
    if [ "$expected_out" = - ]; then
        expect_no_stdout
    else
        expect_same "$OUT" "$WORK/$expected_out"
    fi
    expect_listing "$listing"
    [ -z "$line" ] || expect_err_line "$line"
    expect_no_leftovers
done

# Standard input of more than a member: the members are those of its pieces, each
# compressed alone (the text has two values in every piece), one after another.
new_case "standard input in members"
member=$((32 << 20))
make_text big $((member + 70000))
head -c "$member" big | "$EON" >expected.eon && tail -c +$((member + 1)) big | "$EON" >>expected.eon ||
    fail "could not compress the pieces"
"$EON" <big >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
expect_same "$OUT" expected.eon
expect_no_leftovers

# Terminals: `script` gives the tool a pseudo-terminal as standard input and
# output, and passes what it reads itself on as typed keys, then an end of file.
# Compressed data is not written to a terminal unless -f, restored data is; compressed
# data is never read from one, other data only with -f.
# name @ typed text (- : none) @ eon arguments @ status @ terminal text (regex) @
# entries afterwards @ check afterwards
typed_back='"$EON" -dc typed.eon | cmp -s - <(printf "abcabc\n")'
terminal_cases=(
    "compressed data to a terminal refused@-@-c a.txt@2@eon: compressed data not written to a terminal \(-f writes it anyway\)@a.txt@true"
    "the refusal unsaid with -q@-@-q -c a.txt@2@-@a.txt@! grep -q 'eon:' \"\$OUT\""
    "restored data to a terminal, as the other tools do@-@-dc $WORK/a.txt.eon@0@The quick brown fox; 0123456789@a.txt@true"
    "data to a terminal with -f@-@-f -c a.txt@0@^eon;40000;@a.txt@true"
    "-o - to a terminal refused as -c is@-@-o - a.txt@2@compressed data not written to a terminal@a.txt@true"
    "restore from a terminal@-@-d@2@eon: compressed data not read from a terminal@a.txt@true"
    "restore from a terminal, -f does not help@-@-d -f -o out@2@compressed data not read from a terminal@a.txt@true"
    "test from a terminal@-@-t@2@compressed data not read from a terminal@a.txt@true"
    "list from a terminal@-@-l -@2@compressed data not read from a terminal@a.txt@true"
    "compress from a terminal@abcabc@-o typed.eon@2@eon: data not read from a terminal \(-f reads it anyway\)@a.txt@true"
    "compress from a terminal and to it@-@@2@data not read from a terminal \(-f reads it anyway\)@a.txt@true"
    "compress from a terminal with -f@abcabc@-f -o typed.eon@0@-@a.txt typed.eon@$typed_back"
    "a file with the terminal on standard input@-@-o typed.eon a.txt@0@-@a.txt typed.eon@\"\$EON\" -dc typed.eon | cmp -s - a.txt"
)
for row in "${terminal_cases[@]}"; do
    IFS='@' read -r name typed arguments status pattern listing check <<<"$row"
    new_case "$name" || continue
    cp "$WORK/a.txt" .
    if [ "$typed" = - ]; then typed=""; else typed="$typed"$'\n'; fi
    # A tool that waits for keys instead of refusing would still end at the end of
    # file, but timeout keeps a hang from stalling the group.
    printf '%s' "$typed" | timeout 20 script -qec "\"$EON\" $arguments" /dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status "$status"
    if [ "$pattern" != - ]; then
        grep -Eq -- "$pattern" "$OUT" || fail "no text like '$pattern' on the terminal: $(head -c 200 "$OUT")"
    fi
    [ "$status" -eq 0 ] || ! grep -q 'eon;' "$OUT" || fail "compressed data reached the terminal"
    expect_listing "$listing"
    eval "$check" || fail "afterwards: $check"
done

finish
