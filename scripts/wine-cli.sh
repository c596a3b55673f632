#!/usr/bin/env bash
# wine-cli.sh PROGRAM.exe [ARGS...] -- runs a console program of this project, such
# as eon.exe, under Wine in the build tree's private prefix (see wine-env.sh) as a
# command: standard input, output and error are the program's own, and so is the
# exit status. The command-line tool's test groups run eon.exe through it.
#
# The program speaks the caller's language (see below). TMPDIR is not handed on: Wine finds the prefix's wineserver through it, and a
# Windows program takes its temporary folder from TMP and TEMP, which the prefix's
# registry sets. The wineserver is started here first, with none of the caller's
# streams: one started by wine itself would hold the caller's output open (and ctest
# waiting) as long as it runs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
    echo "usage: wine-cli.sh PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
root=${EON_WINE_ROOT:-$(eon_wine_root_for "$1")}
if [ -z "$root" ] || [ ! -f "$root/prefix.stamp" ]; then
    echo "wine-cli: no Wine prefix for $1; build first (it runs wine-prefix.sh)" >&2
    exit 2
fi
# The caller's language, as the first of LC_ALL, LC_MESSAGES and LANG names it, goes
# on as LC_MESSAGES: Wine takes its interface language from that, the program reads it
# as on Linux, and Wine's code page 932 comes from the LANG that eon_wine_env sets.
messages=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
eon_wine_env "$root"
unset LC_ALL
{ export LC_MESSAGES="$messages"; } 2>/dev/null  # bash warns of a locale it lacks
unset DISPLAY WAYLAND_DISPLAY
# Stays 15 s after the last program, so that a test group's runs share it; a second
# server for the same prefix only finds the first and ends.
unset TMPDIR
wineserver -p15 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
