# wine-env.sh -- sourced by the Wine scripts: the environment every Wine run of this
# project uses. A private prefix and HOME under the build tree keep Wine away from
# the user's own (Wine links Desktop and Documents to $HOME), and the Japanese
# locale gives Wine the ANSI code page 932 that every text of the wizard is in.
#
#   eon_wine_env ROOT   exports the environment for the Wine tree ROOT
#                       (ROOT/prefix, ROOT/home, ROOT/wine.log)

eon_wine_env() {
    local root
    root=$(mkdir -p "$1" && cd "$1" && pwd)
    export EON_WINE_ROOT="$root"
    export WINEPREFIX="$root/prefix"
    export HOME="$root/home"
    export WINEARCH=win32
    export WINEDEBUG=-all
    # No download prompts for Mono and Gecko: nothing here needs them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=ja_JP.UTF-8
    export LC_ALL=ja_JP.UTF-8
    export EON_WINE_LOG="$root/wine.log"
    mkdir -p "$HOME/Desktop"
}

# The Wine tree of the build directory that holds PATH (a program or a folder),
# found by walking up to the CMakeCache.txt; empty when there is none.
eon_wine_root_for() {
    local dir
    dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd) || return 0
    while [ "$dir" != "/" ]; do
        if [ -f "$dir/CMakeCache.txt" ]; then
            echo "$dir/wine"
            return 0
        fi
        dir=$(dirname "$dir")
    done
}

# Starts an Xvfb on a free display number for Wine's virtual desktop (1024x768)
# and exports DISPLAY; EON_XVFB_PID holds its process id for eon_stop_xvfb.
eon_start_xvfb() {
    local fifo display_number
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    EON_XVFB_PID=$!
    # -displayfd writes the chosen number once the server accepts clients.
    read -r display_number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display_number"
}

eon_stop_xvfb() {
    if [ -n "${EON_XVFB_PID:-}" ]; then
        kill "$EON_XVFB_PID" 2>/dev/null || true
        wait "$EON_XVFB_PID" 2>/dev/null || true
        EON_XVFB_PID=
    fi
}

# Begins a run on X: stops the prefix's wineserver first (one left by the null-driver
# tests keeps their desktop, and windows would never reach X), then starts Xvfb.
eon_begin_x_run() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    eon_start_xvfb
}

# Ends a run on X: the program with process id $1 (if given), the wineserver, Xvfb.
eon_end_x_run() {
    if [ -n "${1:-}" ]; then
        kill "$1" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    eon_stop_xvfb
}

# Waits (up to 30 s) for a visible X window whose name is exactly TITLE and prints
# its id. Wine draws each top-level window of the virtual desktop as one.
eon_wait_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
