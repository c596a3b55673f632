# The Windows zip: packaging/win_zip.sh packs this win32 build into
# eon-VERSION-win32.zip, VERSION being what eon.exe --version prints; the zip holds
# exactly eon.exe and eonwiz.exe as built, lib/libeon.a as built and include/eon.h,
# LICENSE.txt and README-windows.txt, the
# texts in UTF-8 with CR LF line ends, and the README names the options of eon.exe
# --help, every one and no other. The zip is read with Python's zipfile, another
# reader than the zip program that wrote it.
#   bash win_zip.sh PATH_TO_EON DATA_DIR BUILD_DIR EON_EXE EONWIZ_EXE
. "$(dirname "$0")/lib.sh"

BUILD=$(cd "$3" && pwd)
EON_EXE=$4
EONWIZ_EXE=$5

new_case "the zip is built from the build tree"
bash "$SOURCE/packaging/win_zip.sh" "$BUILD" "$WORK/out" >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
expect_no_stderr
run -V
version=$(tr -d '\r' <"$OUT" | sed -n 's/^eon //p')
folder=eon-$version-win32
zip_file=$WORK/out/$folder.zip
expect_file "$zip_file"
[ -f "$zip_file" ] || finish
UNPACKED=$PWD/unpacked
mkdir "$UNPACKED"
python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        print(name)
    z.extractall(sys.argv[2])
' "$zip_file" "$UNPACKED" >"$WORK/names" 2>"$ERR" || fail "Python cannot read the zip"

new_case "the zip's files"
expected=$(printf "$folder/%s\n" LICENSE.txt README-windows.txt eon.exe eonwiz.exe \
    include/eon.h lib/libeon.a | LC_ALL=C sort)
actual=$(LC_ALL=C sort "$WORK/names")
[ "$actual" = "$expected" ] || fail "the zip holds $(echo "$actual" | tr '\n' ' ')"
cd "$UNPACKED/$folder" || exit 1
# file in the zip @ what it must equal @ how that is made from it
files=(
    "eon.exe@$EON_EXE@cat"
    "eonwiz.exe@$EONWIZ_EXE@cat"
    "lib/libeon.a@$BUILD/lib/libeon.a@cat"
    "include/eon.h@$SOURCE/library/eon.h@cat"
    "LICENSE.txt@$SOURCE/LICENSE@sed s/\$/\r/"
    "README-windows.txt@$SOURCE/packaging/README-windows.txt@sed s/\$/\r/"
)
for row in "${files[@]}"; do
    IFS='@' read -r file original make <<<"$row"
    # shellcheck disable=SC2086 # the command is split on purpose
    $make <"$original" | cmp -s - "$file" || fail "$file is not $original ($make)"
done
iconv -f UTF-8 -t UTF-8 README-windows.txt >/dev/null 2>&1 || fail "README-windows.txt is not UTF-8"

new_case "README-windows.txt names the options of eon.exe --help, each and no other"
run --help
tr -d '\r' <"$OUT" | options_named >"$WORK/help-options"
options_named <"$SOURCE/packaging/README-windows.txt" >"$WORK/readme-options"
[ -s "$WORK/help-options" ] || fail "no option found in --help"
missing=$(comm -23 "$WORK/help-options" "$WORK/readme-options" | tr '\n' ' ')
[ -z "$missing" ] || fail "README-windows.txt lacks $missing"
unknown=$(comm -13 "$WORK/help-options" "$WORK/readme-options" | tr '\n' ' ')
[ -z "$unknown" ] || fail "README-windows.txt names $unknown, unknown to --help"

finish
