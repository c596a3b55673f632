#!/usr/bin/env bash
# wine-prefix.sh ROOT -- makes the project's Wine prefix under ROOT once: a 32-bit
# prefix with the Japanese locale, Wine's own fonts, the ＭＳ 明朝 / ＭＳ ゴシック
# replacements, a virtual desktop for X runs (Wine then draws captions itself,
# with no window manager) and no crash dialog. The build runs it as a step; it
# does nothing when ROOT/prefix.stamp is newer than this script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
eon_wine_env "$1"
stamp="$EON_WINE_ROOT/prefix.stamp"

if [ -f "$stamp" ] && [ "$stamp" -nt "$here/wine-prefix.sh" ] && [ -d "$WINEPREFIX/drive_c" ]; then
    exit 0
fi

echo "wine-prefix: making $WINEPREFIX (once per build tree)"
if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true  # a server still holding the old prefix
    wineserver -w 2>/dev/null || true
fi
rm -rf "$WINEPREFIX" "$stamp"
# No display: wineboot must not reach the user's X server.
unset DISPLAY WAYLAND_DISPLAY
{
    wineboot -i
    wineserver -w

    reg() { wine reg add "$@" /f; }
    # x11 where a display exists, otherwise the null driver: tests need no X.
    reg 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d 'x11,null'
    reg 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
    reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
    reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ 明朝' /t REG_SZ /d IPAMincho
    reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ /d IPAGothic
    # A crash must end the process, not wait for someone to close a dialog.
    reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
    wineserver -k || true
    wineserver -w || true
} >>"$EON_WINE_LOG" 2>&1

# Debian's Wine does not find its own fonts from the prefix: without them the
# caption buttons show as letters.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
touch "$stamp"
