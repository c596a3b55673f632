# The Debian package: packaging/deb.sh builds it from this build tree; dpkg installs
# it into a staging root with an admin dir of its own, never the machine's, holding
# only the packages the control file depends on, as this machine has them (so a
# Depends that this system could not meet fails the install); the installed tool runs
# there under its three names, and dpkg -r leaves the root empty. Skipped, saying
# why, where dpkg is absent or the build's programs are not this machine's.
#   bash deb.sh PATH_TO_EON DATA_DIR BUILD_DIR
. "$(dirname "$0")/lib.sh"

BUILD=$(cd "$3" && pwd)
for tool in dpkg dpkg-deb dpkg-query objdump readelf ldd; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skip: no $tool here, which the package is built or installed with"
        exit 77
    fi
done
format=$(objdump -f "$EON" | sed -n 's/.*file format //p')
machine_format=$(objdump -f "$(command -v dpkg)" | sed -n 's/.*file format //p')
if [ "$format" != "$machine_format" ]; then
    echo "skip: this build's programs are $format, not this machine's $machine_format"
    exit 77
fi

version=$("$EON" -V | sed 's/^eon //')
arch=$(dpkg --print-architecture)
# dpkg on a root of the test's own; as an ordinary user it needs leave to run.
dpkg_here() {
    local extra=()
    [ "$(id -u)" -eq 0 ] || extra=(--force-not-root)
    dpkg --instdir="$WORK/root" --admindir="$WORK/admin" --log="$WORK/dpkg.log" "${extra[@]}" "$@"
}

# What the package holds: packaging/installed-files under /usr, the manual pages
# gzipped (links pointing to the gzipped page), the copyright file, and each folder.
mapfile -t packaged < <(
    sed -e '/^#/d' -e '/^$/d' -e 's|^|usr/|' -e 's|^\(usr/share/man/[^ ]*\)|\1.gz|' \
        -e 's|^\(usr/share/man/.* -> .*\)$|\1.gz|' "$SOURCE/packaging/installed-files"
)
expected=$(with_folders "${packaged[@]}" usr/share/doc/eon/copyright)

new_case "the package is built from the build tree"
bash "$SOURCE/packaging/deb.sh" "$BUILD" "$WORK/out" >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
package=$WORK/out/eon_${version}_${arch}.deb
expect_out_line "deb: $package"
expect_file "$package"
[ -f "$package" ] || finish
grep -qx "root $WORK/out/stage/usr" "$BUILD"/install-records/*.txt 2>/dev/null &&
    fail "the build tree keeps a record of the package's stage"

new_case "its control fields"
# field @ what it must be (an extended regular expression)
fields=(
    "Package@eon"
    "Version@$version"
    "Architecture@$arch"
    "Maintainer@[^<>]+ <[^<>@ ]+@[^<>@ ]+>"
    "Section@utils"
    "Description@file compressor with a static Huffman code"
)
for row in "${fields[@]}"; do
    IFS='@' read -r field value <<<"$row"
    actual=$(dpkg-deb -f "$package" "$field" | head -n 1)
    [[ $actual =~ ^($value)$ ]] || fail "$field: '$actual', expected '$value'"
done
# Each library the program names (readelf: another reader than the script's objdump),
# where ldd finds it, belongs to a package that Depends names. (The libraries those
# load in turn are their own packages' dependencies.)
depends=$(dpkg-deb -f "$package" Depends)
while read -r library; do
    path=$(ldd "$EON" | awk -v library="$library" '
        $2 == "=>" && $1 == library { print $3 }
        $2 != "=>" && $1 ~ ("/" library "$") { print $1 }')
    owner=""
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
        [ -n "$owner" ] || owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1)
    done
    [[ -n $owner && ", $depends," == *", $owner ("* ]] ||
        fail "Depends '$depends' lacks the package of $library ($path: ${owner:-none})"
done < <(readelf -d "$EON" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')

new_case "dpkg installs it into a staging root"
mkdir -p "$WORK/root" "$WORK/admin/info" "$WORK/admin/updates"
: >"$WORK/admin/status"
IFS=',' read -r -a needed <<<"$depends"
for entry in "${needed[@]}"; do
    name=$(echo "$entry" | awk '{ print $1 }')
    # A library package installed for several architectures is known by name:arch.
    { dpkg-query -s "$name:$arch" 2>/dev/null || dpkg-query -s "$name"; } >>"$WORK/admin/status" ||
        fail "$name is not installed here"
    echo >>"$WORK/admin/status"
    touch "$WORK/admin/info/$name.list" "$WORK/admin/info/$name:$arch.list"
done
dpkg_here -i "$package" >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
actual=$(tree "$WORK/root")
[ "$actual" = "$expected" ] ||
    fail "installed: $(echo "$actual" | tr '\n' ' '); expected: $(echo "$expected" | tr '\n' ' ')"
usr=$WORK/root/usr
cmp -s "$SOURCE/LICENSE" "$usr/share/doc/eon/copyright" || fail "the copyright file is not LICENSE"
zcat "$usr/share/man/man1/eon.1.gz" | cmp -s "$MANUAL" - || fail "eon.1.gz is not cli/eon.1"
cmp -s "$SOURCE/packaging/eon.bash" "$usr/share/bash-completion/completions/eon" ||
    fail "the completion is not packaging/eon.bash"
expect_installed_tool "$usr/bin"

new_case "dpkg -r removes it, leaving the root empty"
dpkg_here -r eon >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
actual=$(tree "$WORK/root")
[ -z "$actual" ] || fail "left after dpkg -r: $(echo "$actual" | tr '\n' ' ')"
status=$(dpkg-query --admindir="$WORK/admin" -W -f='${Status}' eon 2>/dev/null)
[ "$status" != "install ok installed" ] || fail "dpkg still has eon installed"

finish
