# Installation: "cmake --install" of the build tree into a fresh DESTDIR, as
# "make install" does it, lays out exactly bin/eon and share/man/man1/eon.1 under
# the prefix (the configured one, or one given with --prefix), and the installed
# tool runs and works.
#   bash install.sh PATH_TO_EON DATA_DIR CMAKE BUILD_DIR CONFIGURED_PREFIX
. "$(dirname "$0")/lib.sh"

CMAKE=$3
BUILD=$(cd "$4" && pwd)
CONFIGURED_PREFIX=$5

# prefix @ how cmake --install learns it: from the build tree, or by --prefix
cases=(
    "$CONFIGURED_PREFIX@configured"
    "/usr@given"
    "/opt/eon tools@given"
)
for row in "${cases[@]}"; do
    IFS='@' read -r prefix how <<<"$row"
    new_case "install under $prefix ($how)"
    arguments=()
    [ "$how" = configured ] || arguments=(--prefix "$prefix")
    DESTDIR="$PWD/dest" "$CMAKE" --install "$BUILD" "${arguments[@]}" >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    expect_no_stderr
    [ "$STATUS" -eq 0 ] || continue

    # Every path under DESTDIR: the prefix's folders, then what the rules install.
    expected=""
    path=""
    IFS='/' read -r -a parts <<<"${prefix#/}"
    for part in "${parts[@]}"; do
        path="$path/$part"
        expected="$expected.$path"$'\n'
    done
    for entry in bin bin/eon share share/man share/man/man1 share/man/man1/eon.1; do
        expected="$expected.$prefix/$entry"$'\n'
    done
    actual=$(cd dest && find . -mindepth 1 | LC_ALL=C sort)
    expected=$(printf '%s' "$expected" | LC_ALL=C sort)
    [ "$actual" = "$expected" ] ||
        fail "installed: $(echo "$actual" | tr '\n' ' '); expected: $(echo "$expected" | tr '\n' ' ')"

    installed="dest$prefix/bin/eon"
    cmp -s "$MANUAL" "dest$prefix/share/man/man1/eon.1" || fail "the installed page is not cli/eon.1"
    "$installed" -V >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status 0
    "$EON" -V >"$WORK/version"
    expect_same "$OUT" "$WORK/version"
    make_text sample.txt 5000
    "$installed" -c sample.txt | "$installed" -dc >restored.txt 2>"$ERR" ||
        fail "the installed eon does not round-trip"
    expect_same sample.txt restored.txt
done

finish
