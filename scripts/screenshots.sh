#!/usr/bin/env bash
# screenshots.sh SHOW_SCREEN.exe OUTDIR -- a picture of each result and error
# screen (3, 4, 5, 7, 8, 10, 11, 12, 13) for people to look at: each is shown by
# SHOW_SCREEN.exe under Wine's virtual desktop on a private Xvfb (so that Wine
# draws the captions), cut out at its rectangle (250, 200) 400 x 300 and written
# to OUTDIR/screenNN.png. Fails if a screen does not appear or no picture is made.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

show=$1
outdir=$2
root=${EON_WINE_ROOT:-$(eon_wine_root_for "$show")}
eon_wine_env "$root"
mkdir -p "$outdir"

# screen number and caption
screens=(
    "3 圧縮完了" "4 選択エラー" "5 圧縮エラー" "7 解凍完了" "8 解凍エラー"
    "10 解凍完了" "11 解凍エラー" "12 入力ファイルエラー" "13 出力フォルダエラー"
)

eon_begin_x_run
app_pid=
cleanup() {
    eon_end_x_run "$app_pid"
}
trap cleanup EXIT

failed=0
for entry in "${screens[@]}"; do
    number=${entry%% *}
    caption=${entry#* }
    out=$(printf '%s/screen%02d.png' "$outdir" "$number")
    rm -f "$out"
    wine "$show" "$number" >/dev/null 2>>"$EON_WINE_LOG" &
    app_pid=$!
    if [ -z "$(eon_wait_window "$caption")" ]; then
        echo "screenshots: screen $number ($caption) did not appear"
        failed=1
    else
        # The window is mapped; give Wine a moment to paint the controls.
        sleep 0.5
        import -window root -crop 400x300+250+200 +repage "$out"
        size=$(identify -format '%wx%h' "$out" 2>/dev/null || true)
        if [ "$size" != 400x300 ]; then
            echo "screenshots: no 400x300 picture of screen $number ($size)"
            failed=1
        else
            echo "screenshots: $out"
        fi
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
exit $failed
