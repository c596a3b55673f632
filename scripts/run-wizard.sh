#!/usr/bin/env bash
# run-wizard.sh -- starts the wizard (build/win32/bin/eonwiz.exe) under Wine in the
# build tree's private prefix with the Japanese locale, on the user's display.
# With no display it says so and walks through the wizard on a private Xvfb
# instead, under Wine's virtual desktop (compress a small sample, decompress it),
# with a picture of each step in build/win32/screens/e2e-text-*.png.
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

# No display: a walk through the wizard on a private Xvfb, as a person would make
# it (tests/e2e/wizard_e2e.sh): compress a small sample and decompress it again,
# with a picture of each step.
probe="$top/build/win32/bin/e2e_probe.exe"
if [ ! -f "$probe" ]; then
    echo "run-wizard: $probe is missing; build it with: make win32" >&2
    exit 1
fi
echo "run-wizard: no display${DISPLAY:+ at $DISPLAY}; walking through the wizard on a virtual display (Xvfb): compress a small sample, then decompress it"
shots="$top/build/win32/screens"
EON_SCREENS_DIR="$shots" bash "$top/tests/e2e/wizard_e2e.sh" "$exe" "$probe" text
echo "run-wizard: the walk passed; a screenshot of each step is in $shots/e2e-text-*.png"
