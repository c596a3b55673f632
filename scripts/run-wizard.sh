#!/usr/bin/env bash
# run-wizard.sh -- starts the wizard (build/win32/bin/eonwiz.exe) under Wine in the
# build tree's private prefix with the Japanese locale, on the user's display.
# With no display it says so and runs the wizard briefly on a private Xvfb
# instead, under Wine's virtual desktop, and takes a picture of the first screen
# into build/screens/run-wizard.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
. "$here/wine-env.sh"

exe="$top/build/win32/bin/eonwiz.exe"
if [ ! -f "$exe" ]; then
    echo "run-wizard: $exe is missing; build it with: make win32" >&2
    exit 1
fi
eon_wine_env "$top/build/win32/wine"
# A wineserver left by the null-driver tests keeps its own desktop: windows would
# never reach X.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "run-wizard: starting eonwiz.exe on $DISPLAY (Wine's messages: $EON_WINE_LOG)"
    exec wine "$exe" 2>>"$EON_WINE_LOG"
fi

echo "run-wizard: no display${DISPLAY:+ at $DISPLAY}; running the wizard briefly on a virtual display (Xvfb)"
eon_start_xvfb
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    eon_stop_xvfb
}
trap cleanup EXIT

wine "$exe" >/dev/null 2>>"$EON_WINE_LOG" &
app_pid=$!
if [ -z "$(eon_wait_window 'ファイル指定')" ]; then
    echo "run-wizard: the wizard's first screen did not appear (see $EON_WINE_LOG)" >&2
    exit 1
fi
sleep 0.5  # let Wine paint the controls
mkdir -p "$top/build/screens"
shot="$top/build/screens/run-wizard.png"
import -window root -crop 400x300+250+200 +repage "$shot"
echo "run-wizard: the wizard started; its first screen is in $shot"
