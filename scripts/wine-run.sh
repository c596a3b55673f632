#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...] -- runs a Windows program of this project under
# Wine in the build tree's private prefix (see wine-env.sh); the cross build's test
# launcher. The program's stdout is passed through; Wine's own stderr chatter goes
# to ROOT/wine.log, since ctest would otherwise also wait on Wine's helper
# processes, which inherit it. The exit code is the program's.
#
# ROOT is $EON_WINE_ROOT if set, else the wine/ folder of the build directory that
# holds the program. The prefix must exist (the build makes it: wine-prefix.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
    echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
root=${EON_WINE_ROOT:-$(eon_wine_root_for "$1")}
if [ -z "$root" ]; then
    echo "wine-run: $1 is not inside a build directory; set EON_WINE_ROOT" >&2
    exit 2
fi
eon_wine_env "$root"
if [ ! -f "$EON_WINE_ROOT/prefix.stamp" ]; then
    echo "wine-run: no Wine prefix in $EON_WINE_ROOT; build first (it runs wine-prefix.sh)" >&2
    exit 2
fi
# In-process tests use Wine's null driver: no X server needed, none touched. Set
# EON_WINE_KEEP_DISPLAY=1 to run on the display instead.
if [ "${EON_WINE_KEEP_DISPLAY:-0}" != 1 ]; then
    unset DISPLAY WAYLAND_DISPLAY
fi
exec wine "$@" 2>>"$EON_WINE_LOG"
