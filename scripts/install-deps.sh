#!/usr/bin/env bash
# Installs the Debian packages that building and testing eon needs, and the
# Japanese locale that Wine takes code page 932 from. Idempotent: when every
# package and the locale are present it changes nothing and returns at once.
#
#   scripts/install-deps.sh         everything: every preset, every test
#   scripts/install-deps.sh --cli   only what building the command-line tool needs
#                                   (make cli): no Wine, MinGW, clang or GoogleTest,
#                                   no i386 packages, no locale
#   scripts/install-deps.sh --cli --check
#                                   installs nothing: fails, naming what is missing,
#                                   unless a C++ compiler, cmake 3.25 or later and
#                                   xxhash.h are there, from any source (make install
#                                   and make deb, which never install packages)
set -euo pipefail

# The command-line tool alone: the compiler, the build tools, and xxHash's header
# for the engine's checksums.
cli_packages=(g++ cmake make libxxhash-dev)

packages=(
    # native engine, command-line tool, tests, benchmarks; the format check
    "${cli_packages[@]}" clang-format libgtest-dev libbenchmark-dev googletest g++-multilib
    # the manual page's check (groff -man); the tool's tests: interrupts at a chosen
    # system call; the library's test builds a program with pkg-config
    groff-base strace pkgconf
    # the 32-bit Linux build of the tests (g++ -m32)
    libgtest-dev:i386
    # the 32-bit Windows program and its tests under Wine
    g++-mingw-w64-i686 wine wine32:i386 wine64 fonts-wine xvfb xauth xdotool
    imagemagick x11-utils fonts-ipafont locales
    # fuzzing and sanitizers
    clang libclang-rt-14-dev
    # benchmarks against peers (lz4 in the pipelines; util-linux: taskset, findmnt)
    pigz zstd gzip lz4 hyperfine time python3 util-linux
    # the packages: the Windows zip (make win-zip)
    zip
)

# What the tool's build finds by itself (CMake's compiler search, the presets' cmake
# version, the engine's EON_XXHASH_HEADER), named by what provides it here.
check_cli_build() {
    local missing=() version
    command -v "${CXX:-c++}" >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 ||
        missing+=("a C++ compiler (g++)")
    if ! command -v cmake >/dev/null 2>&1; then
        missing+=("cmake 3.25 or later (cmake)")
    else
        version=$(cmake --version | sed -n '1s/^cmake version \([0-9.]*\).*/\1/p')
        if [ "$(printf '%s\n' 3.25 "$version" | sort -V | head -n 1)" != 3.25 ]; then
            missing+=("cmake 3.25 or later, not $version (cmake)")
        fi
    fi
    [ -f /usr/include/xxhash.h ] || missing+=("/usr/include/xxhash.h (libxxhash-dev)")
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Building the tool needs what this machine lacks:" >&2
        printf '  %s\n' "${missing[@]}" >&2
        echo "make deps-cli installs it (as root or through sudo); make cli installs and builds." >&2
        exit 1
    fi
}

case "${1:-} ${2:-}" in
" ") full=1 ;;
"--cli ")
    full=0
    packages=("${cli_packages[@]}")
    ;;
"--cli --check")
    check_cli_build
    exit 0
    ;;
*)
    echo "usage: install-deps.sh [--cli [--check]]" >&2
    exit 64
    ;;
esac

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    as_root=()
fi

missing=()
if [ "$full" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
    need_update=1
fi
for p in "${packages[@]}"; do
    # dpkg-query reports "install ok installed" only for a fully installed package.
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
elif [ "${need_update:-0}" = 1 ]; then
    "${as_root[@]}" apt-get update -qq
fi

if [ "$full" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    echo "install-deps: generating the ja_JP.UTF-8 locale"
    "${as_root[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen ||
        echo 'ja_JP.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" locale-gen >/dev/null
fi
