# eon.exe's own cases, run by the win32 build under Wine:
#   bash windows.sh EON DATA_DIR EON_EXE CONSOLE_RUN_EXE NATIVE_EON OBJDUMP HOLD_FILE_EXE
# EON is the launcher that runs eon.exe as a command; EON_EXE the program itself;
# NATIVE_EON the Linux tool of a native build (its case is skipped, saying so, when
# it is missing). File names the Windows shell shows beyond code page 932, names of
# 255 characters in paths longer than 260, wildcards the tool expands itself, a
# read-only target, files another program holds open, Ctrl-C while an output is
# written, output names Windows cannot hold, drive-letter and "\\?\" paths, text in a UTF-8 and a code page 932
# console and the language chosen there, the program's imports, the same eon bytes
# as the Linux tool, and copies named uneon.exe and eoncat.exe.
. "$(dirname "$0")/lib.sh"
absolute() { echo "$(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")"; }
EON_EXE=$(absolute "$3")
CONSOLE_RUN=$(absolute "$4")
NATIVE_EON=$(absolute "$5")
OBJDUMP=$6
HOLD_FILE=$(absolute "$7")
if [ "$ON_WINDOWS" = no ]; then
    echo "windows.sh runs eon.exe under Wine (EON_TEST_PLATFORM=windows)"
    exit 1
fi

# windows_path PATH: an absolute Linux path as Windows spells it on Wine's drive Z:.
windows_path() {
    printf 'Z:%s' "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'
}

# in_console CODE_PAGE COMMAND...: runs COMMAND (a Windows program and its arguments)
# in a console, which Wine opens on the pseudo-terminal of `script`, after setting
# its output code page; eon.exe's standard output and error go to $OUT and $ERR.
in_console() {
    local code_page=$1 line
    shift
    line="\"$SOURCE/scripts/wine-cli.sh\" \"$CONSOLE_RUN\" $code_page"
    for argument in "$@"; do line+=" '$argument'"; done
    script -qec "$line >'$OUT' 2>'$ERR'" /dev/null </dev/null >/dev/null
}

new_case "eon.exe imports only system DLLs"
dlls=$("$OBJDUMP" -p "$EON_EXE" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
[ -n "$dlls" ] || fail "objdump names no DLL"
for dll in $dlls; do
    case "$dll" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ntdll.dll) ;;
    *) fail "eon.exe imports $dll, which Windows does not bring" ;;
    esac
done

# Names beyond code page 932: the name (as UTF-8) @ how a code page 932 console
# shows it when eon.exe's output is redirected (characters it lacks become "?") @
# whether the terminal behind Wine's console shows it whole (Wine's console sends
# the two halves of a character beyond U+FFFF to the terminal one by one, as two
# broken characters: eon.exe writes the pair in one call).
names=(
    "表.txt@表.txt@yes"
    "ソース@ソース@yes"
    "한국어.txt@???.txt@yes"
    "emoji 😀.txt@emoji ??.txt@no"
    "mixed 表と한.log@mixed 表と?.log@yes"
)
for row in "${names[@]}"; do
    IFS='@' read -r name shown_932 whole_on_terminal <<<"$row"
    new_case "name $name: compress, restore, list and detect"
    make_text "$name" 3000
    cp "$name" original
    run "$name"
    expect_status 0
    expect_file "$name.eon"
    rm "$name"
    run -d "$name.eon"
    expect_status 0
    expect_same "$name" original
    rm "$name.eon"
    run -r --rm .
    expect_status 0
    run -t -r .
    expect_status 0
    [ "$(iconv -f CP932 -t UTF-8 "$OUT" | sort)" = "$(printf '%s.eon: ok\n' "$shown_932" original | sort)" ] ||
        fail "eon -t -r: $(head -c 200 "$OUT")"
    # The console's code page decides how redirected text is written.
    in_console 65001 "$(windows_path "$EON_EXE")" --detect "$name.eon"
    [ "$(cat "$OUT")" = "$name.eon: eon" ] || fail "UTF-8 console: '$(cat "$OUT")'"
    in_console 932 "$(windows_path "$EON_EXE")" --detect "$name.eon"
    [ "$(iconv -f CP932 -t UTF-8 "$OUT")" = "$shown_932.eon: eon" ] || fail "code page 932 console: '$(od -c "$OUT" | head -3)'"
    # Written to the console itself, through its wide-character output, the name is
    # whole in either code page. Wine draws each character with cursor controls of
    # its own, and blanks as cursor moves: compared without them.
    script -qec "\"$EON\" -d 'missing-$name.eon'" /dev/null </dev/null >"$WORK/console"
    [ "$whole_on_terminal" = yes ] || continue
    shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$WORK/console" | tr -d ' \r\n')
    expected=$(printf 'eon: missing-%s.eon: No such file or directory' "$name" | tr -d ' ')
    [ "$shown" = "$expected" ] || fail "on the console: '$shown'"
done

# The language where no locale variable names one, as in a console of Windows
# (console_run starts eon.exe without them): Japanese when the console's output code
# page is 932 or the interface language (Wine's, from its LC_MESSAGES) is Japanese.
# name @ Wine's LC_MESSAGES @ the console's code page @ stderr of a usage error, its
# first line (UTF-8)
consoles=(
    "Japanese interface, UTF-8 console@ja_JP.UTF-8@65001@eon: 不明なオプションです: --frobnicate"
    "English interface, code page 932 console@C@932@eon: 不明なオプションです: --frobnicate"
    "English interface, UTF-8 console@C@65001@eon: unknown option: --frobnicate"
)
for row in "${consoles[@]}"; do
    IFS='@' read -r name interface code_page line <<<"$row"
    new_case "language: $name"
    LC_MESSAGES=$interface in_console "$code_page" "$(windows_path "$EON_EXE")" --frobnicate
    if [ "$code_page" = 932 ]; then iconv -f CP932 -t UTF-8 "$ERR" >"$WORK/err"; else cp "$ERR" "$WORK/err"; fi
    [ "$(head -1 "$WORK/err")" = "$line" ] || fail "stderr: '$(head -1 "$WORK/err")'"
done

new_case "names of 255 characters, in paths longer than 260"
long=$(printf 'n%.0s' $(seq 247)).txt  # its eon file's name has 255 characters
mkdir deep
make_text "deep/$long" 5000
cp "deep/$long" original
full="$(pwd)/deep/$long.eon"
[ ${#full} -gt 260 ] || fail "the path is only ${#full} characters long"
run "deep/$long"
expect_status 0
expect_file "deep/$long.eon"
run -d -f "deep/$long.eon"
expect_status 0
expect_same "deep/$long" original
run -t "$(windows_path "deep/$long.eon")"
expect_status 0
rm "deep/$long"
run -d --rm "$(windows_path "deep/$long.eon")"
expect_status 0
expect_same "deep/$long" original
expect_no_file "deep/$long.eon"
expect_no_leftovers

# Wildcards: cmd.exe hands them to the program, which expands its own arguments
# (the last component; names in byte order). A pattern that matches nothing is the
# name of a missing file. The patterns are quoted, so bash does not expand them.
# name @ eon arguments @ status @ eon files made (sorted) @ stderr line (regex, - : none)
wildcards=(
    "*.txt@*.txt@0@a.txt.eon b.txt.eon@-"
    "?.log@?.log@0@c.log.eon@-"
    "a folder's *@sub\\*@0@sub/d.txt.eon sub/表.txt.eon@-"
    "a folder's * with /@sub/*.txt@0@sub/d.txt.eon sub/表.txt.eon@-"
    "no match@none*.txt@1@-@eon: none\\*\\.txt: No such file or directory"
    "a match and no match@*.log none?@1@c.log.eon@eon: none\\?: No such file or directory"
)
for row in "${wildcards[@]}"; do
    IFS='@' read -r name arguments status made line <<<"$row"
    new_case "wildcard $name"
    mkdir sub
    for f in a.txt b.txt c.log sub/d.txt sub/表.txt; do make_text "$f" 900; done
    set -f  # the patterns reach eon.exe as they are
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    set +f
    expect_status "$status"
    actual=$(find . -name '*.eon' | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    [ "$made" = - ] && made=""
    [ "$actual" = "${made}${made:+ }" ] || fail "made '$actual', expected '$made'"
    if [ "$line" = - ]; then expect_no_stderr; else expect_err_line "$line"; fi
done

# Output names that Windows cannot give a file are refused before any work, with
# the reason (exit 1): the characters < > : " | ? * and control characters, the
# names of devices (with an extension too), and a name ending in "." or " ", which
# Windows would shorten into another name. Nothing is made, and the input is not
# even read: a truncated eon file would fail otherwise.
# what @ the output name @ eon arguments after -o NAME @ the reason
bad_names=(
    "a wildcard@*.eon@a.txt@it holds '*'"
    "a question mark@a?.eon@a.txt@it holds '?'"
    "angle brackets@<a>.eon@a.txt@it holds '<'"
    "a colon (a stream of another file)@a.txt:x@a.txt@it holds ':'"
    "a quotation mark@a\"b.eon@a.txt@it holds '\"'"
    "a bar@a|b.eon@a.txt@it holds '|'"
    "a control character@"$'a\tb.eon'"@a.txt@it holds a control character"
    "a device@NUL@a.txt@NUL is a device"
    "a device with an extension@com1.txt.eon@a.txt@com1 is a device"
    "a final dot@a.eon.@a.txt@it ends in '.'"
    "a final space@a.eon @a.txt@it ends in ' '"
    "a restore into a wildcard, the input not read@x*@-d cut.eon@it holds '*'"
)
for row in "${bad_names[@]}"; do
    IFS='@' read -r what name arguments reason <<<"$row"
    new_case "output name with $what"
    make_text a.txt 3000
    make_eon full.eon 3000
    head -c 100 full.eon >cut.eon
    rm full.eon
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run -o "$name" $arguments
    expect_status 1
    shown=$name
    [ "$what" != "a control character" ] || shown="\$'a\\tb.eon'"
    [ "$(cat "$ERR")" = "eon: $shown: not a file name Windows can hold: $reason" ] ||
        fail "stderr '$(cat "$ERR")'"
    expect_listing "a.txt cut.eon"
done

new_case "wildcards in the order of the names' bytes, with -l"
for f in b.txt A.txt a.txt 表.txt; do make_eon "$f.eon" 900; done
set -f
run -l -q '*.eon'
set +f
expect_status 0
[ "$(awk '{ print $NF }' "$OUT" | iconv -f CP932 -t UTF-8 | tr '\n' ' ')" = "A.txt.eon a.txt.eon b.txt.eon 表.txt.eon " ] ||
    fail "-l listed $(awk '{ print $NF }' "$OUT" | tr '\n' ' ')"

# A read-only target (the attribute, which Wine shows as the write bits) is
# refused like any existing output, and replaced with -f; a read-only input keeps
# its attribute on the output, and --rm removes it.
new_case "read-only target"
make_text a.txt 4000
"$NATIVE_EON" -c a.txt >expected.eon 2>/dev/null || "$EON" -c a.txt >expected.eon
echo old >a.txt.eon
chmod 444 a.txt.eon
run a.txt
expect_status 2
expect_err_line "eon: a.txt.eon: already exists; not overwritten \\(-f replaces it\\)"
grep -qx old a.txt.eon || fail "the read-only target was changed"
run -f a.txt
expect_status 0
expect_same a.txt.eon expected.eon
[ -w a.txt.eon ] || fail "the output of a writable input is read-only"

new_case "read-only input"
make_text a.txt 4000
chmod 444 a.txt
run --rm a.txt
expect_status 0
expect_no_file a.txt
[ "$(stat -c %a a.txt.eon)" = 444 ] || fail "output mode $(stat -c %a a.txt.eon), expected read-only"
run -d a.txt.eon
expect_status 0
[ "$(stat -c %a a.txt)" = 444 ] || fail "restored mode $(stat -c %a a.txt), expected read-only"

# A file that another program holds open, shared with no one (an editor, an
# indexer, a virus scanner): a target is tried again for a moment, and one held
# for longer fails the run with the older file intact and nothing left behind; an
# input held so cannot be read (Windows' counterpart of an unreadable file).
# name @ the file held @ milliseconds it is held @ status @ stderr line (regex, - : none)
held=(
    "target held for a moment@a.txt.eon@300@0@-"
    "target held for longer@a.txt.eon@5000@1@eon: a\\.txt\\.eon: cannot put the output in place: Permission denied"
    "input held@a.txt@5000@1@eon: a\\.txt: cannot open the file to tell its kind: Permission denied \\(result 500\\)"
)
for row in "${held[@]}"; do
    IFS='@' read -r name file milliseconds status line <<<"$row"
    new_case "$name open by another program"
    make_text a.txt 4000
    echo old >a.txt.eon
    rm -f "$WORK/held"  # before the holder starts: the wait below reads it at once
    "$SOURCE/scripts/wine-cli.sh" "$HOLD_FILE" "$(windows_path "$file")" "$milliseconds" \
        >"$WORK/held" 2>&1 </dev/null &
    holder=$!
    until grep -qs held "$WORK/held" || ! kill -0 $holder 2>/dev/null; do sleep 0.02; done
    grep -q held "$WORK/held" || fail "hold_file could not hold $file: $(cat "$WORK/held")"
    run -f a.txt
    kill $holder 2>/dev/null  # one held for longer is let go now
    wait $holder 2>/dev/null
    expect_status "$status"
    if [ "$line" = - ]; then
        expect_no_stderr
        "$EON" -dc a.txt.eon 2>/dev/null | cmp -s - a.txt || fail "a.txt.eon is not the new output"
    else
        expect_err_line "$line"
        grep -qx old a.txt.eon || fail "the older a.txt.eon was changed"
    fi
    expect_listing "a.txt a.txt.eon"
done

# Ctrl-C (Wine turns SIGINT into the console's CTRL_C_EVENT) while the output is
# being written: nothing is left behind, and the old output that -f would have
# replaced is intact.
# name @ setup of a folder with "input" @ eon arguments @ entries afterwards @ the file
# that must still hold "old"
ctrl_c=(
    "compress over an old output@make_text input \$size; echo old >input.eon@-f input@input input.eon@input.eon"
    "restore over an old output@make_text plain \$size; \"\$EON\" -c plain >input.eon; rm plain; echo old >input@-d -f input.eon@input input.eon@input"
    "compress a name beyond code page 932@make_text input \$size; echo old >한.eon@-f -o 한.eon input@input 한.eon@한.eon"
)
for row in "${ctrl_c[@]}"; do
    IFS='@' read -r name setup arguments listing old <<<"$row"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    catch_midway "Ctrl-C: $name" 50000000 "$setup" "kill -INT \$TOOL_PID" $arguments || continue
    expect_status 130
    expect_listing "$listing"
    grep -qx old "$old" || fail "the old $old was changed"
    expect_no_leftovers
done

# Paths in Windows' spellings. Wine maps the Linux root to drive Z: and the
# prefix's drive_c to C:. "\\server\share" paths need a network share, which Wine
# does not provide (nor "\\?\UNC\..."): no case here.
# name @ eon arguments (INPUT: the input's Windows path, DIR: its folder's) @ the eon
# file made
drive_c=$(eon_wine_root_for "$EON")/prefix/drive_c
paths=(
    "drive letter@INPUT@a.txt.eon"
    "drive letter with /@INPUT_SLASHES@a.txt.eon"
    "extended-length \\\\?\\@\\\\?\\INPUT@a.txt.eon"
    "-o on a drive letter@-o DIR\\out.eon INPUT@out.eon"
    "--output-dir on a drive letter@--output-dir DIR\\sub INPUT@sub/a.txt.eon"
    "relative with \\@sub\\..\\a.txt@a.txt.eon"
    "drive-relative Z:a.txt@Z:a.txt@a.txt.eon"
    "device namespace \\\\.\\@-o \\\\.\\DIR\\out.eon INPUT@out.eon"
    "drive C:@-o C:\\eon-case.eon INPUT@$drive_c/eon-case.eon"
)
for row in "${paths[@]}"; do
    IFS='@' read -r name arguments made <<<"$row"
    new_case "path: $name"
    mkdir sub
    make_text a.txt 3000
    input=$(windows_path a.txt)
    arguments=${arguments//INPUT_SLASHES/$(echo "$input" | tr '\\' /)}
    arguments=${arguments//INPUT/$input}
    arguments=${arguments//DIR/$(windows_path .)}
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status 0
    expect_file "$made"
    "$EON" -dc "$made" 2>/dev/null | cmp -s - a.txt || fail "$made does not restore to a.txt"
    rm -f "$drive_c/eon-case.eon"
done

# The format is one: eon.exe and the Linux tool write the same bytes for the same
# input, with the check trailer and without it (--no-check), and each restores and
# tests what the other wrote.
# name | how the sample is made | eon arguments beside -c
samples=(
    "aab|printf aab|"
    "all 256 values|make_all_bytes /dev/stdout|"
    "random 300 kB|make_random /dev/stdout 300000|"
    "text 2 MB|make_text /dev/stdout 2000000|"
    "text 2 MB, no check trailer|make_text /dev/stdout 2000000|--no-check"
)
for row in "${samples[@]}"; do
    IFS='|' read -r name generator arguments <<<"$row"
    new_case "same bytes as the Linux tool: $name"
    if [ ! -x "$NATIVE_EON" ]; then
        echo "skip [$CASE]: no Linux tool at $NATIVE_EON (build the native preset first)"
        SKIPPED=$((SKIPPED + 1))
        continue
    fi
    eval "$generator" >sample
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run -c $arguments sample
    expect_status 0
    mv "$OUT" windows.eon
    # shellcheck disable=SC2086
    "$NATIVE_EON" -c $arguments sample >linux.eon || fail "the Linux tool failed"
    expect_same windows.eon linux.eon
    "$NATIVE_EON" -dc windows.eon | cmp -s - sample || fail "the Linux tool does not restore eon.exe's file"
    "$NATIVE_EON" -tq windows.eon || fail "the Linux tool's -t refuses eon.exe's file"
    run -dc linux.eon
    expect_status 0
    expect_same "$OUT" sample
    run -tq linux.eon
    expect_status 0
done

# Copies of eon.exe under other names: the name as cmd.exe hands it on, typed in any
# case and without ".exe", or the path as given. The copy's name @ how it is started
# @ what it does: writes the restored data to standard output, restores notes.txt,
# or compresses notes.txt
programs=(
    "uneon.exe@./uneon.exe@restores"
    "EonCat.EXE@./EonCat.EXE@to stdout"
    "uneon.exe@cmd /c UNEON@restores"
    "eoncat.exe@cmd /c eoncat@to stdout"
    "uneon-old.exe@./uneon-old.exe@compresses"
)
EON_WINE_ROOT=$(eon_wine_root_for "$EON_EXE")
export EON_WINE_ROOT
for row in "${programs[@]}"; do
    IFS='@' read -r name command does <<<"$row"
    new_case "a copy named $name, started as '$command'"
    cp "$EON_EXE" "$name"
    make_text notes.txt 3000
    cp notes.txt "$WORK/original"
    input=notes.txt
    if [ "$does" != compresses ]; then
        run --rm notes.txt
        input=notes.txt.eon
    fi
    # shellcheck disable=SC2086 # the command is split on purpose
    "$SOURCE/scripts/wine-cli.sh" $command "$input" </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    files=("$name" notes.txt.eon)
    case $does in
    "to stdout") expect_same "$OUT" "$WORK/original" ;;
    restores) expect_same notes.txt "$WORK/original" ;;
    esac
    [ "$does" = "to stdout" ] || files+=(notes.txt)
    listing=$(printf '%s\n' "${files[@]}" | sort | tr '\n' ' ')
    expect_listing "${listing% }"
done

finish
