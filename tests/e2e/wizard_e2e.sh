#!/usr/bin/env bash
# wizard_e2e.sh EONWIZ.exe E2E_PROBE.exe FLOW -- walks the wizard as a person does:
# eonwiz.exe under Wine's virtual desktop on a private Xvfb, the real buttons
# clicked and the real boxes typed into with xdotool, the result checked on disk,
# a screenshot at each step into $EON_SCREENS_DIR (default: screens/ in the build
# tree that holds EONWIZ.exe, such as build/win32/screens/).
#
# FLOW is one of
#   text    a text file: input by the open-file dialog, folder by the folder
#           dialog (Documents, clicked in its tree); compress; then decompress
#           into another folder by typing, and compare with the original
#   binary  a binary file, paths typed; 圧縮スタート before a choice (screen 4)
#           and 戻る on screen 6 on the way; compress, decompress, compare
#   errors  a 0e2 file ending on screen 11 with 600, a missing input (folder by
#           the デスクトップ button) on screen 12, whose ＯＫ leads back to screen
#           1, a missing folder on screen 13
#   large   (make bench, not a test) 2 GiB - 1 bytes of text compressed and
#           restored three times, paths typed; prints how long the window stays
#           busy from the click on 圧縮スタート or 実行 until the closing screen
#           shows (polled every 50 ms) each time and the worst of each way, and
#           compares each restore; then removes the files
#
# Nothing is written to the desktop folder: there, now and then (3 walks in 33),
# the rename that ends a decompression failed (203, the temporary file left
# behind), as if another process of the Wine session held the new file open.
# Prints one line per step and "e2e FLOW: passed" at the end; exit status 0 when
# every check held.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/scripts/wine-env.sh"

exe=$1
probe=$2
flow=$3
root=${EON_WINE_ROOT:-$(eon_wine_root_for "$exe")}
eon_wine_env "$root"
shots=${EON_SCREENS_DIR:-$(dirname "$root")/screens}
work="$(dirname "$root")/e2e-work/$flow"
documents="$HOME"  # C:\users\<user>\Documents is a link to $HOME
rm -rf "$work"
mkdir -p "$work" "$shots"
rm -f "$shots/e2e-$flow-"*.png  # numbering may change: no stale pictures

eon_begin_x_run
app_pid=
cleanup() {
    eon_end_x_run "$app_pid"
}
trap cleanup EXIT

step=0
fail() {
    echo "e2e $flow: FAILED: $*"
    shot "failure" || true
    echo "e2e $flow: files at the failure:"
    ls -laR "$work" 2>&1 | sed 's/^/    /'
    exit 1
}
say() { echo "e2e $flow: $*"; }

# The Windows name of a Linux path: the Z: drive is the root of the file system.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# A picture of the screen rectangle (250, 200) 400 x 300, or of the whole virtual
# desktop while a dialog is open.
shot() {
    step=$((step + 1))
    local name out
    name=$(printf 'e2e-%s-%02d-%s.png' "$flow" "$step" "$1")
    out="$shots/$name"
    if [ "${2:-}" = whole ]; then
        import -window root "$out"
    else
        import -window root -crop 400x300+250+200 +repage "$out"
    fi
    say "screenshot $out"
}

start_wizard() {
    wine "$exe" >/dev/null 2>>"$EON_WINE_LOG" &
    app_pid=$!
    wait_window 'ファイル指定'
}

# Waits for the window captioned $1 and a moment for Wine to paint it.
wait_window() {
    [ -n "$(eon_wait_window "$1")" ] || fail "no window captioned $1"
    sleep 0.4
}

# The visible screens, as the probe sees them; must be exactly $1.
expect_screens() {
    local seen
    seen=$(wine "$probe" screens 2>>"$EON_WINE_LOG" | tr -d '\r')
    [ "$seen" = "$1" ] || fail "visible screens '$seen', expected '$1'"
}

# Text of control $2 on screen $1, in UTF-8.
control_text() {
    wine "$probe" text "$1" "$2" 2>>"$EON_WINE_LOG" | iconv -f CP932 -t UTF-8
}

# Waits (up to 10 s) until control $2 on screen $1 reads $3.
wait_text() {
    local i got
    for i in $(seq 1 50); do
        got=$(control_text "$1" "$2" || true)
        [ "$got" = "$3" ] && return 0
        sleep 0.2
    done
    fail "screen $1 control $2 reads '$got', expected '$3'"
}

# Clicks the middle of a control at client rectangle x y w h.
click() {
    xdotool mousemove $((250 + 5 + $1 + $3 / 2)) $((200 + 24 + $2 + $4 / 2)) click 1
}
# Screen 1 controls.
INPUT_BROWSE="100 30 40 20";  INPUT_EDIT="140 30 200 20"
FOLDER_BROWSE="100 100 40 20"; FOLDER_EDIT="140 100 200 20"
DESKTOP="100 130 120 30"; NEXT="80 200 100 50"; CANCEL="210 200 100 50"
# Screen 2.
HUFFMAN="60 60 150 30"; START="80 200 100 50"
# Screens 6 and 9; ＯＫ of the result screens.
EXECUTE="80 200 100 50"; BACK="210 200 100 50"; OK="145 200 100 50"

# Types $2 into the edit box at $1 (the box is empty) and waits until screen 1
# holds it in control $3.
type_into() {
    # shellcheck disable=SC2086
    click $1
    xdotool type --delay 12 "$2"
    wait_text 1 "$3" "$2"
}

# ＯＫ on a final screen: the program ends by itself.
ok_ends_run() {
    # shellcheck disable=SC2086
    click $OK
    local i
    for i in $(seq 1 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid" || fail "the wizard exited with status $?"
            app_pid=
            return 0
        fi
        sleep 0.1
    done
    fail "the wizard did not end after ＯＫ"
}

# Decompresses $1 (a Linux path) into folder $2 through screens 1, 6 and 7.
decompress_into() {
    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$1")" 3
    type_into "$FOLDER_EDIT" "$(winpath "$2")" 5
    shot screen1-eon-input
    click $NEXT
    wait_window '解凍'
    expect_screens 6
    shot screen6-decompress
    click $EXECUTE
    wait_window '解凍完了'
    expect_screens 7
    shot screen7-done
    ok_ends_run
}

case "$flow" in
text)
    sample="$work/sample.txt"
    for i in $(seq 1 300); do
        echo "line $i: the quick brown fox jumps over the lazy dog, 圧縮と解凍"
    done >"$sample"
    rm -f "$documents/sample.txt.eon"
    start_wizard
    expect_screens 1
    shot screen1-start
    click $INPUT_BROWSE
    wait_window '開く'
    shot open-file-dialog whole
    xdotool type --delay 12 "$(winpath "$sample")"
    xdotool key Return
    wait_text 1 3 "$(winpath "$sample")"
    click $FOLDER_BROWSE
    wait_window 'フォルダーの参照'
    shot folder-dialog whole
    # The tree starts at the desktop; Documents is its second child. Its item at
    # (370, 395) and the dialog's OK button at (435, 586) of the virtual desktop.
    xdotool mousemove 370 395 click 1
    sleep 0.3
    shot folder-dialog-documents whole
    xdotool mousemove 435 586 click 1
    for i in $(seq 1 50); do
        folder=$(control_text 1 5 || true)
        [ -n "$folder" ] && break
        sleep 0.2
    done
    case "$folder" in *'\Documents'|*'\Documents\') ;; *) fail "folder box reads '$folder'" ;; esac
    shot screen1-filled
    click $NEXT
    wait_window '圧縮方式指定'
    expect_screens 2
    click $HUFFMAN
    sleep 0.3
    shot screen2-huffman
    click $START
    wait_window '圧縮完了'
    expect_screens 3
    shot screen3-done
    ok_ends_run
    [ -s "$documents/sample.txt.eon" ] || fail "no sample.txt.eon in Documents"
    [ "$(head -c 4 "$documents/sample.txt.eon")" = "eon;" ] || fail "sample.txt.eon is not an eon file"
    mv "$documents/sample.txt.eon" "$work/sample.txt.eon"
    say "compressed into the folder chosen in the dialog"

    mkdir -p "$work/restored"
    decompress_into "$work/sample.txt.eon" "$work/restored"
    cmp "$sample" "$work/restored/sample.txt" || fail "restored text differs"
    say "restored text equals the original"
    ;;
binary)
    data="$work/in/data.bin"
    mkdir -p "$work/in" "$work/packed"
    head -c 40000 /dev/urandom >"$data"
    printf 'aaaaaaaabbbbccd' >>"$data"
    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$data")" 3
    type_into "$FOLDER_EDIT" "$(winpath "$work/packed")" 5
    shot screen1-typed
    click $NEXT
    wait_window '圧縮方式指定'
    expect_screens 2
    shot screen2-no-choice
    # No choice yet: screen 4, whose ＯＫ comes back.
    click $START
    wait_window '選択エラー'
    expect_screens 4
    shot screen4-no-choice
    click $OK
    wait_window '圧縮方式指定'
    expect_screens 2
    click $HUFFMAN
    click $START
    wait_window '圧縮完了'
    expect_screens 3
    shot screen3-done
    ok_ends_run
    [ "$(head -c 4 "$work/packed/data.bin.eon")" = "eon;" ] || fail "no data.bin.eon"
    say "compressed into the typed folder"

    # Decompress into another typed folder; 戻る on screen 6 on the way.
    mkdir -p "$work/restored"
    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$work/packed/data.bin.eon")" 3
    type_into "$FOLDER_EDIT" "$(winpath "$work/restored")" 5
    shot screen1-eon-input
    click $NEXT
    wait_window '解凍'
    shot screen6-decompress
    click $BACK
    wait_window 'ファイル指定'
    expect_screens 1
    shot screen1-back
    click $NEXT
    wait_window '解凍'
    expect_screens 6
    click $EXECUTE
    wait_window '解凍完了'
    expect_screens 7
    shot screen7-done
    ok_ends_run
    cmp "$data" "$work/restored/data.bin" || fail "restored binary differs"
    say "restored binary equals the original"
    ;;
errors)
    printf '0e2;12;abcdefghijkl' >"$work/archive.0e2"
    mkdir -p "$work/out"
    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$work/archive.0e2")" 3
    type_into "$FOLDER_EDIT" "$(winpath "$work/out")" 5
    shot screen1-0e2-input
    click $NEXT
    wait_window '解凍実行'
    expect_screens 9
    shot screen9-decompress
    click $EXECUTE
    wait_window '解凍エラー'
    expect_screens 11
    label=$(control_text 11 1)
    [ "$label" = $'正常に解凍できませんでした\nエラーコード：600' ] || fail "screen 11 reads '$label'"
    shot screen11-600
    ok_ends_run
    [ -z "$(ls -A "$work/out")" ] || fail "something was written for the 0e2 file"
    say "0e2 file: screen 11 with 600, nothing written"

    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$work/missing.txt")" 3
    click $DESKTOP
    for i in $(seq 1 50); do
        folder=$(control_text 1 5 || true)
        [ -n "$folder" ] && break
        sleep 0.2
    done
    case "$folder" in *'\Desktop') ;; *) fail "folder box reads '$folder'" ;; esac
    shot screen1-desktop-button
    click $NEXT
    wait_window '入力ファイルエラー'
    expect_screens 12
    shot screen12-missing-input
    click $OK
    wait_window 'ファイル指定'
    expect_screens 1
    wait_text 1 3 "$(winpath "$work/missing.txt")"
    shot screen1-after-12
    click $CANCEL
    for i in $(seq 1 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "キャンセル did not end the wizard"
    app_pid=
    say "missing input: screen 12, back to screen 1, キャンセル ends"

    printf 'some text to compress\n' >"$work/in.txt"
    start_wizard
    type_into "$INPUT_EDIT" "$(winpath "$work/in.txt")" 3
    type_into "$FOLDER_EDIT" "$(winpath "$work/no-such-folder")" 5
    click $NEXT
    wait_window '圧縮方式指定'
    click $HUFFMAN
    sleep 0.3
    shot screen2-huffman
    click $START
    wait_window '出力フォルダエラー'
    expect_screens 13
    shot screen13-missing-folder
    ok_ends_run
    [ ! -e "$work/no-such-folder" ] || fail "the missing folder appeared"
    say "missing folder: screen 13, nothing written"
    ;;
large)
    # The largest input the format holds: the licence texts over and over.
    data="$work/in/big.txt"
    mkdir -p "$work/in" "$work/packed" "$work/restored"
    { while cat /usr/share/common-licenses/*; do :; done; } 2>/dev/null |
        head -c 2147483647 >"$data" || true
    [ "$(stat -c %s "$data")" = 2147483647 ] || fail "could not make the 2 GiB - 1 input"
    # Seconds from now until the window captioned $1 is visible.
    busy_until() {
        local start i
        start=$(date +%s.%N)
        for i in $(seq 1 1200); do
            if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
                echo "$(date +%s.%N) - $start" | bc -l | cut -c1-5
                return 0
            fi
            sleep 0.05
        done
        fail "no window captioned $1 within a minute"
    }
    # Three walks, the worst of each way printed: one slow moment of a shared
    # machine shows in the worst figure, which is what a user may meet. Each timed
    # step starts with no dirty pages left by the steps before (`sync`, untimed):
    # the 2 GiB input, the packed file and the restored one are more than the
    # kernel lets stay dirty, and a step that began with them still in memory
    # would be held up by the writeback of the files written before it.
    worst_compress=0
    worst_restore=0
    for walk in 1 2 3; do
        rm -f "$work/packed/big.txt.eon" "$work/restored/big.txt"
        sync
        start_wizard
        type_into "$INPUT_EDIT" "$(winpath "$data")" 3
        type_into "$FOLDER_EDIT" "$(winpath "$work/packed")" 5
        click $NEXT
        wait_window '圧縮方式指定'
        click $HUFFMAN
        sleep 0.3
        click $START
        seconds=$(busy_until '圧縮完了')
        say "walk $walk: compressing 2 GiB - 1 bytes of text: window busy $seconds s"
        worst_compress=$(echo "if ($seconds > $worst_compress) $seconds else $worst_compress" | bc -l)
        shot screen3-done
        ok_ends_run
        sync
        start_wizard
        type_into "$INPUT_EDIT" "$(winpath "$work/packed/big.txt.eon")" 3
        type_into "$FOLDER_EDIT" "$(winpath "$work/restored")" 5
        click $NEXT
        wait_window '解凍'
        click $EXECUTE
        seconds=$(busy_until '解凍完了')
        say "walk $walk: restoring them: window busy $seconds s"
        worst_restore=$(echo "if ($seconds > $worst_restore) $seconds else $worst_restore" | bc -l)
        shot screen7-done
        ok_ends_run
        cmp "$data" "$work/restored/big.txt" || fail "restored text differs"
    done
    say "worst of 3 walks: compressing $worst_compress s, restoring $worst_restore s (target 2.5 s each)"
    say "restored text equals the original"
    rm -rf "$work"
    ;;
*)
    echo "usage: wizard_e2e.sh EONWIZ.exe E2E_PROBE.exe text|binary|errors|large" >&2
    exit 2
    ;;
esac
say "passed"
