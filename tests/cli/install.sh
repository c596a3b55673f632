# Installation: "cmake --install" of the build tree into a fresh DESTDIR, as
# "make install" does it, lays out exactly what packaging/installed-files lists under
# the prefix (the configured one, or one given with --prefix), links included; the
# installed tool runs and works under its three names. Then make uninstall's script
# takes away everything the install put there and the folders it made, and nothing
# else: not a file the user put in the prefix, not a folder that was there before.
#   bash install.sh PATH_TO_EON DATA_DIR CMAKE BUILD_DIR CONFIGURED_PREFIX
. "$(dirname "$0")/lib.sh"

CMAKE=$3
BUILD=$(cd "$4" && pwd)
CONFIGURED_PREFIX=$5
UNINSTALL=$SOURCE/scripts/uninstall.sh
RECORDS=$BUILD/install-records

# The list, without its comments.
installed=()
while IFS= read -r line; do
    [ -z "$line" ] || [ "${line#\#}" != "$line" ] || installed+=("$line")
done <"$SOURCE/packaging/installed-files"

# prefix @ how cmake --install learns it @ what the destination holds before the
# install @ what happens between the install and the uninstall
cases=(
    "$CONFIGURED_PREFIX@configured@@"
    "/usr@given@@"
    "/opt/eon tools@given@@"
    "/usr/local@given@the prefix's empty bin and man1@"
    "/usr/local@given@@the user adds files to bin and man1"
    "/usr/local@given@@a second install into the same place"
)
for row in "${cases[@]}"; do
    IFS='@' read -r prefix how before between <<<"$row"
    new_case "install under $prefix ($how), ${before:-into nothing}, ${between:-then uninstall}"
    root="$PWD/dest$prefix"
    there=()
    if [ -n "$before" ]; then
        mkdir -p "$root/bin" "$root/share/man/man1"
        mapfile -t there < <(tree dest)
    fi
    arguments=()
    [ "$how" = configured ] || arguments=(--prefix "$prefix")
    DESTDIR="$PWD/dest" "$CMAKE" --install "$BUILD" "${arguments[@]}" >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    expect_no_stderr
    [ "$STATUS" -eq 0 ] || continue

    expected=$(with_folders "${there[@]}" "${installed[@]/#/${prefix#/}/}")
    actual=$(tree dest)
    [ "$actual" = "$expected" ] ||
        fail "installed: $(echo "$actual" | tr '\n' ' '); expected: $(echo "$expected" | tr '\n' ' ')"
    cmp -s "$MANUAL" "$root/share/man/man1/eon.1" || fail "the installed page is not cli/eon.1"
    cmp -s "$SOURCE/packaging/eon.bash" "$root/share/bash-completion/completions/eon" ||
        fail "the installed completion is not packaging/eon.bash"

    expect_installed_tool "$root/bin"

    # What stays after the uninstall: what was there before and what the user added.
    kept=("${there[@]}")
    case $between in
    "the user adds files to bin and man1")
        echo mine >"$root/bin/mine"
        echo mine >"$root/share/man/man1/mine.1"
        kept+=("${prefix#/}/bin/mine" "${prefix#/}/share/man/man1/mine.1")
        ;;
    "a second install into the same place")
        DESTDIR="$PWD/dest" "$CMAKE" --install "$BUILD" "${arguments[@]}" >"$OUT" 2>"$ERR" ||
            fail "the second install failed"
        ;;
    esac
    bash "$UNINSTALL" "$RECORDS" "$root" >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    expect_no_stderr
    expected=""
    [ ${#kept[@]} -eq 0 ] || expected=$(with_folders "${kept[@]}")
    actual=$(tree dest)
    [ "$actual" = "$expected" ] ||
        fail "left by the uninstall: $(echo "$actual" | tr '\n' ' '); expected: $(echo "$expected" | tr '\n' ' ')"
    grep -rqxF "root $root" "$RECORDS" 2>/dev/null && fail "the install's record is still there"
done

new_case "uninstall where nothing was installed"
mkdir -p dest/usr/bin
echo other >dest/usr/bin/eon
bash "$UNINSTALL" "$RECORDS" "$PWD/dest/usr" >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 1
expect_err_line "uninstall: no install under .*/dest/usr is recorded in .*; nothing removed"
expect_file dest/usr/bin/eon

finish
