#!/usr/bin/env bash
# Builds the Debian package of the command-line tool, OUT/eon_VERSION_ARCH.deb, from a
# native build tree: what "make install PREFIX=/usr DESTDIR=..." stages (the install
# rules of cli/CMakeLists.txt: whatever they install is packaged), with the manual
# pages compressed as Debian keeps them, the binary stripped, the copyright file from
# LICENSE, and a control file whose Depends names the packages of the libraries the
# tool loads. VERSION is the project's, the one "eon --version" prints.
#
#   packaging/deb.sh BUILD OUT     (make deb: build/cli build/deb)
#
# DEBFULLNAME and DEBEMAIL, as Debian's own tools read them, name the maintainer.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
stage=$out/stage
root=$out/root
rm -rf "$stage" "$root"

# The staged install, then the package's tree made from it. The stage goes the way
# make uninstall takes it, so that the build tree keeps no record of it.
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
mkdir -p "$root"
cp -a "$stage/usr" "$root/usr"
bash "$source_dir/scripts/uninstall.sh" "$build/install-records" "$stage/usr" >/dev/null

tool=$root/usr/bin/eon
# A program of another machine (a 32-bit build) would be labelled with this one's
# architecture.
arch=$(dpkg --print-architecture)
format=$(objdump -f "$tool" | sed -n 's/.*file format //p')
machine_format=$(objdump -f "$(command -v dpkg)" | sed -n 's/.*file format //p')
if [ "$format" != "$machine_format" ]; then
    echo "deb: $build holds $format programs, not this machine's ($machine_format, $arch)" >&2
    exit 1
fi
version=$("$tool" --version | sed -n 's/^eon //p')

# Manual pages gzipped, links pointing to the gzipped page.
for page in "$root"/usr/share/man/man*/*; do
    if [ -L "$page" ]; then
        ln -s "$(readlink "$page").gz" "$page.gz"
        rm "$page"
    else
        gzip -9n "$page"
    fi
done
# The programs that load libraries: the tool and the shared library.
binaries=("$tool")
for library in "$root"/usr/lib/libeon.so.*.*; do
    [ -L "$library" ] || [ ! -f "$library" ] || binaries+=("$library")
done
strip --strip-unneeded --remove-section=.comment "${binaries[@]}"
mkdir -p "$root/usr/share/doc/eon"
cp "$source_dir/LICENSE" "$root/usr/share/doc/eon/copyright"

# Depends: the package of each library the tool or libeon names (NEEDED), at the
# version their symbols ask for: for the C library, the newest GLIBC_ version
# referenced; for any other, the version installed here.
depends=()
for binary in "${binaries[@]}"; do
while read -r library; do
    # ldd's lines: "NAME => PATH (ADDRESS)", or "PATH (ADDRESS)" for the loader.
    path=$(ldd "$binary" | awk -v library="$library" '
        $2 == "=>" && $1 == library { print $3; exit }
        $2 != "=>" && $1 ~ ("/" library "$") { print $1; exit }')
    package=""
    # With /usr merged, dpkg may know the file by its other name.
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
        [ -n "$package" ] || [ -z "$path" ] ||
            package=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) || true
    done
    if [ -z "$package" ]; then
        echo "deb: no package holds $library ($path), which $binary loads" >&2
        exit 1
    fi
    if [ "$package" = libc6 ]; then
        floor=$(objdump -T "${binaries[@]}" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
    else
        floor=$(dpkg-query -W -f='${Version}\n' "$package" | head -n 1 | sed 's/-[^-]*$//')
    fi
    depends+=("$package (>= $floor)")
done < <(objdump -p "$binary" | awk '$1 == "NEEDED" && $2 !~ /^libeon/ { print $2 }')
done
depends_line=""
[ ${#depends[@]} -eq 0 ] ||
    depends_line=$(printf '%s\n' "${depends[@]}" | sort -u -t' ' -k1,1 | paste -sd, | sed 's/,/, /g')

chmod -R u=rwX,go=rX "$root"
mkdir -m 755 "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<EOF
Package: eon
Version: $version
Architecture: $arch
Maintainer: ${DEBFULLNAME:-The eon authors} <${DEBEMAIL:-eon@localhost}>
Installed-Size: $(du -sk "$root/usr" | cut -f1)
${depends_line:+Depends: $depends_line
}Section: utils
Priority: optional
Description: file compressor with a static Huffman code
 eon compresses each file into FILE.eon beside it and restores such files
 byte for byte (eon -d); eoncat writes the restored data to standard output
 and uneon restores. Each file carries a check of its data, and compressing
 and restoring use every processor.
EOF
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

package_file=$out/eon_${version}_${arch}.deb
dpkg-deb --build --root-owner-group "$root" "$package_file" >/dev/null
echo "deb: $package_file"
