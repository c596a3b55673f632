# -r walks every folder given as FILE, depth first in byte order of the names, and
# works on the regular files it meets: compressing skips eon and 0e2 files, the
# other modes pass over files that are not eon files without a word (-v names them)
# and without a status of their own, links are never followed, every folder is
# entered (hidden ones, and those named as earlier versions named their staging
# folders, too), and --output-dir keeps the layout.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C  # sort and comm in byte order, as the walk

E101="cannot be compressed: an eon file needs at least two different byte values"

# make_tree: the fixture, in ./src. Upper case first ("A.txt" < "a"): byte order,
# whatever the locale (and no two names that differ only in case, which Windows
# takes for one). Windows has neither links nor named pipes in folders: there the
# fixture holds none, and the lines about them are not expected.
make_tree() {
    mkdir -p src/a/deep src/c src/.eon-1234-backup
    make_text src/A.txt 3000
    make_text src/a/y.txt 2000
    make_random src/a/deep/z.bin 4000
    make_text src/b.txt 1000
    make_eon src/a/pre.eon 500
    : >src/c/empty
    printf 'zzzz' >src/c/one
    if [ "$ON_WINDOWS" = no ]; then
        ln -s ../b.txt src/c/link
        ln -s ../a src/c/dirlink
        mkfifo src/c/pipe
    fi
    printf '0e2;7;abcdefg' >src/c/z.0e2
    make_text src/.eon-1234-backup/notes 100  # a folder like any other
    cp -a src orig
}

# The files of the fixture that each mode works on, in walk order.
PLAIN=".eon-1234-backup/notes A.txt a/deep/z.bin a/y.txt b.txt"

# The expected stderr of each mode over the fixture below folder $1.
c_skips() {  # the mode's lines for src/c, when the mode wants eon files
    printf '%s\n' "eon: $1/c/dirlink: is a symbolic link; not followed" \
        "eon: $1/c/link: is a symbolic link; not followed" \
        "eon: $1/c/pipe: is not a regular file; skipped"
}
compress_skips() {
    printf '%s\n' "eon: $1/a/pre.eon: already an eon file; skipped" \
        "eon: $1/c/dirlink: is a symbolic link; not followed" \
        "eon: $1/c/empty: $E101; the file is empty (result 101)" \
        "eon: $1/c/link: is a symbolic link; not followed" \
        "eon: $1/c/one: $E101; the file holds only one byte value (result 101)" \
        "eon: $1/c/pipe: is not a regular file; skipped" \
        "eon: $1/c/z.0e2: already a 0e2 file; skipped"
}
compressed_skips() {  # compressing the fixture once more, after a first run
    printf '%s\n' "eon: $1/.eon-1234-backup/notes.eon: already an eon file; skipped" \
        "eon: $1/A.txt.eon: already an eon file; skipped" \
        "eon: $1/a/deep/z.bin.eon: already an eon file; skipped" \
        "eon: $1/a/pre.eon: already an eon file; skipped" \
        "eon: $1/a/y.txt.eon: already an eon file; skipped" \
        "eon: $1/b.txt.eon: already an eon file; skipped"
    compress_skips "$1" | tail -n +2
}
verbose_skips() {  # -t -v over the fixture with its outputs beside it
    local f
    for f in $PLAIN; do echo "eon: $1/$f: not an eon file; skipped"; done
    printf '%s\n' "eon: $1/c/dirlink: is a symbolic link; not followed" \
        "eon: $1/c/empty: not an eon file; skipped" \
        "eon: $1/c/link: is a symbolic link; not followed" \
        "eon: $1/c/one: not an eon file; skipped" \
        "eon: $1/c/pipe: is not a regular file; skipped" \
        "eon: $1/c/z.0e2: not an eon file; skipped"
}

# outputs_restore OUT: OUT/F.eon restores to orig/F for each plain file F.
outputs_restore() {
    local f
    for f in $PLAIN; do
        "$EON" -dc "$1/$f.eon" | cmp -s - "orig/$f" || return 1
    done
}
# restored_in DIR: DIR/F equals orig/F for each plain file F, and DIR/a/pre holds
# what orig/a/pre.eon restores to.
restored_in() {
    local f
    for f in $PLAIN; do cmp -s "$1/$f" "orig/$f" || return 1; done
    "$EON" -dc orig/a/pre.eon | cmp -s - "$1/a/pre"
}
in_walk_order() {  # the plain files' contents, restored pre.eon among them
    cat orig/.eon-1234-backup/notes orig/A.txt orig/a/deep/z.bin
    "$EON" -dc orig/a/pre.eon
    cat orig/a/y.txt orig/b.txt
}

# Outputs of the fixture's plain files below a folder, and the folders made there.
made_beside() { for f in $PLAIN; do printf '%s ' "$1/$f.eon"; done; }
made_mirror() { printf '%s ' "$1/.eon-1234-backup" "$1/a" "$1/a/deep"; made_beside "$1"; }

# name @ setup after make_tree @ eon arguments @ status (LINUX/WINDOWS where they
# differ: on Windows the fixture holds no links and no pipe, whose lines are the only
# warnings of some cases) @ command printing the expected stderr (for a usage error
# its first line) @ entries made (- : none) @ entries gone (- : none) @ check
cases=(
    "compress in place@:@-r src@2@compress_skips src@$(made_beside src)@-@outputs_restore src"
    "compress into --output-dir, layout kept, no empty folder@mkdir out@-r --output-dir out src@2@compress_skips src@$(made_mirror out)@-@outputs_restore out && [ ! -e out/c ]"
    "--rm in a walk@:@-r --rm src@2@compress_skips src@$(made_beside src)@$(for f in $PLAIN; do printf 'src/%s ' $f; done)@outputs_restore src"
    "restore in place@\"\$EON\" -r --rm src 2>/dev/null@-d -r src@2/0@c_skips src@$(for f in $PLAIN; do printf 'src/%s ' $f; done)src/a/pre@-@restored_in src"
    "restore into --output-dir@mkdir out back; \"\$EON\" -r --output-dir out src 2>/dev/null@-dr --output-dir back out@0@true@back/.eon-1234-backup back/.eon-1234-backup/notes back/A.txt back/a back/a/deep back/a/deep/z.bin back/a/y.txt back/b.txt@-@for f in \$PLAIN; do cmp -s back/\$f orig/\$f || exit 1; done"
    "restore a tree of originals beside their eon files: no word, status 0@rm -r src/c; mkdir back; \"\$EON\" -r src 2>/dev/null@-dr --output-dir back src@0@true@back/.eon-1234-backup back/.eon-1234-backup/notes back/A.txt back/a back/a/deep back/a/deep/z.bin back/a/pre back/a/y.txt back/b.txt@-@restored_in back"
    "restore a tree to standard output in walk order@\"\$EON\" -r --rm src 2>/dev/null@-dc -r src@2/0@c_skips src@-@-@in_walk_order | cmp -s - \"\$OUT\""
    "-f in a walk replaces outputs but compresses no eon file@\"\$EON\" -r src 2>/dev/null; make_text src/b.txt 1500; cp src/b.txt orig/b.txt@-rf src@2@compressed_skips src@-@-@outputs_restore src"
    "a folder without -r is still skipped@:@src@2@echo 'eon: src: is a directory; skipped'@-@-@true"
    "a link to a folder is not walked without -f@ln -s src lnk@-r lnk@2@echo 'eon: lnk: is a symbolic link; skipped (-f follows it)'@-@-@true"
    "with -f a link to a folder given is walked@ln -s src lnk@-rf lnk@2@compress_skips lnk@$(made_beside src)@-@outputs_restore src"
    "test a tree@\"\$EON\" -r src 2>/dev/null@-t -r src@2/0@c_skips src@-@-@[ \"\$(cat \$OUT)\" = \"\$(printf 'src/%s.eon: ok\\n' .eon-1234-backup/notes A.txt a/deep/z.bin a/pre a/y.txt b.txt)\" ]"
    "test a tree, -v names the files passed over@\"\$EON\" -r src 2>/dev/null@-t -v -r src@2/0@verbose_skips src@-@-@[ \"\$(grep -c ': ok (' \$OUT)\" = 6 ]"
    "list a tree, with totals@\"\$EON\" -r src 2>/dev/null@-l -r src@2/0@c_skips src@-@-@[ \"\$(awk 'NR > 1 { print \$NF }' \$OUT | tr '\\n' ' ')\" = 'src/.eon-1234-backup/notes.eon src/A.txt.eon src/a/deep/z.bin.eon src/a/pre.eon src/a/y.txt.eon src/b.txt.eon (totals) ' ]"
    "detect over a tree@:@--detect -r src@1@printf '%s\\n' 'eon: src/c/dirlink: is a symbolic link; not followed' 'eon: src/c/empty: the file is empty (or could not be read) (result 501)' 'eon: src/c/link: is a symbolic link; not followed' 'eon: src/c/pipe: is not a regular file; skipped'@-@-@[ \"\$(cat \$OUT)\" = \"\$(printf 'src/%s\\n' '.eon-1234-backup/notes: plain' 'A.txt: plain' 'a/deep/z.bin: plain' 'a/pre.eon: eon' 'a/y.txt: plain' 'b.txt: plain' 'c/one: plain' 'c/z.0e2: 0e2')\" ]"
    "-r with -o@:@-r -o x src@64@echo 'eon: -o names one output; it does not go with -r'@-@-@true"
    "compress a tree to standard output in walk order@:@-rc src@2@compress_skips src@-@-@for f in \$PLAIN; do \"\$EON\" -c orig/\$f; done | cmp -s - \"\$OUT\""
)

entries() { find . -mindepth 1 | sed 's|^\./||' | sort; }

WINDOWS_SKIPS=(
    "*a link to a folder*@Wine shows a Linux symbolic link as the folder it points to"
    "a folder that cannot be read*@runs as the user nobody, whom the Wine prefix does not belong to (Wine refuses to start)"
)
for row in "${cases[@]}"; do
    IFS='@' read -r name setup arguments status expected_err made gone check <<<"$row"
    new_case "$name" || continue
    if [ "$ON_WINDOWS" = yes ]; then status=${status#*/}; else status=${status%/*}; fi
    make_tree
    eval "$setup"
    entries >"$WORK/before"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status "$status"
    if [ "$ON_WINDOWS" = yes ]; then
        eval "$expected_err" | grep -v -e '/c/dirlink:' -e '/c/link:' -e '/c/pipe:' >"$WORK/expected_err"
        text_of "$ERR" >"$WORK/err" && mv "$WORK/err" "$ERR"  # names with "\"
        case $arguments in  # data on standard output, or text
        -dc* | -rc*) ;;
        *) text_of "$OUT" >"$WORK/out" && mv "$WORK/out" "$OUT" ;;
        esac
    else
        eval "$expected_err" >"$WORK/expected_err"
    fi
    [ "$status" -ne 64 ] || sed -i 1q "$ERR"
    cmp -s "$ERR" "$WORK/expected_err" ||
        fail "stderr differs: $(diff "$WORK/expected_err" "$ERR" | grep '^[<>]' | head -4 | tr '\n' ' ')"
    entries >"$WORK/after"
    actual_made=$(comm -13 "$WORK/before" "$WORK/after" | tr '\n' ' ')
    actual_gone=$(comm -23 "$WORK/before" "$WORK/after" | tr '\n' ' ')
    [ "$made" = - ] && made=""
    [ "$gone" = - ] && gone=""
    [ "$actual_made" = "$(echo $made | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/^ $//')" ] ||
        fail "made '$actual_made', expected '$made'"
    [ "$actual_gone" = "$(echo $gone | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/^ $//')" ] ||
        fail "removed '$actual_gone', expected '$gone'"
    (eval "$check") || fail "afterwards: $check"
    expect_no_leftovers
done

if new_case "a folder that cannot be read is an error, and the walk goes on"; then
    make_tree
    chmod 000 src/c
    as_user "$EON" --detect -r src </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    chmod 755 src/c
    expect_status 1
    [ "$(cat "$ERR")" = "eon: src/c: cannot read the folder: Permission denied" ] || fail "stderr: $(cat "$ERR")"
    [ "$(cat "$OUT")" = "$(printf 'src/%s\n' '.eon-1234-backup/notes: plain' 'A.txt: plain' 'a/deep/z.bin: plain' 'a/pre.eon: eon' 'a/y.txt: plain' 'b.txt: plain')" ] ||
        fail "stdout: $(cat "$OUT")"
fi

finish
