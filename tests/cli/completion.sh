# Bash completion (packaging/eon.bash): registered for eon, eoncat and uneon; after a
# "-" it offers exactly the options of eon --help; otherwise it offers what the word
# before asks for (a thread count, a path, a folder) or FILEs, only eon files and
# folders where eon reads eon files. Driven as bash drives it: COMP_WORDS, COMP_CWORD
# and _eon, in a fixture folder.
. "$(dirname "$0")/lib.sh"

COMPLETION=$SOURCE/packaging/eon.bash
# shellcheck source=../../packaging/eon.bash
. "$COMPLETION"

# complete_words WORD...: runs _eon on the command line WORD... (the last word is the
# one being completed) and echoes COMPREPLY sorted, "|" after each entry.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _eon
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | sed '/^$/d' | tr '\n' '|'
}

new_case "registered for eon, eoncat and uneon"
complete -p eon eoncat uneon >"$OUT" 2>"$ERR"
STATUS=$?
expect_status 0
for name in eon eoncat uneon; do
    expect_out_line "complete -F _eon $name"
done

new_case "after - the options of eon --help, each once"
run --help
options_named <"$OUT" | LC_ALL=C sort | tr '\n' '|' >"$WORK/help"
complete_words eon - >"$WORK/offered"
[ "$(cat "$WORK/offered")" = "$(cat "$WORK/help")" ] ||
    fail "offered: $(cat "$WORK/offered"); --help: $(cat "$WORK/help")"

new_case "FILEs and option arguments: the fixture"
mkdir fixture "fixture/my docs" fixture/sub fixture/.hidden
touch fixture/notes.txt fixture/notes.txt.eon fixture/archive.eon fixture/old.EON \
    "fixture/my docs/a b.eon" "fixture/my docs/a b.txt" fixture/sub/inner.eon fixture/sub/inner.txt
FIXTURE=$PWD/fixture
all=".hidden|archive.eon|my docs|notes.txt|notes.txt.eon|old.EON|sub|"
eon_files=".hidden|archive.eon|my docs|notes.txt.eon|sub|"
numbers=$(seq 0 "$(nproc)" | LC_ALL=C sort | tr '\n' '|')
# the words, "@" between them, the last one completed (empty after a final "@")
#   => what is offered
cases=(
    "eon@ => $all"
    "eon@n => notes.txt|notes.txt.eon|"
    "eon@.h => .hidden|"
    "eon@-d@ => $eon_files"
    "eon@--decompress@ => $eon_files"
    "eon@-t@ => $eon_files"
    "eon@--list@n => notes.txt.eon|"
    "eon@-vdc@ => $eon_files"
    "eon@--detect@ => $all"
    "eoncat@ => $eon_files"
    "/usr/local/bin/uneon@ => $eon_files"
    "uneon@sub/ => sub/inner.eon|"
    "eon@-d@my\\ d => my docs|"
    "eon@-d@'my d => my docs|"
    "eon@-d@my docs/ => my docs/a b.eon|"
    "eon@-o@ => $all"
    "eon@-d@-o@ => $all"
    "eon@-do@ => $all"
    "eon@--output@= => $all"
    "eon@--output-dir@ => .hidden|my docs|sub|"
    "eon@--output-dir@=@s => sub|"
    "eon@--output-dir@=@n => "
    "eon@-o@-d@ => $all"
    "eon@--@-d@ => $all"
    "eon@--@- => "
    "eon@-T@ => $numbers"
    "eon@--threads@= => $numbers"
    "eon@-dT@ => $numbers"
    "eon@-T@0 => 0|"
    "eon@--threads@=@0 => 0|"
    "eon@-T4@-d@ => $eon_files"
    "eon@-T@4@-d@ => $eon_files"
    "eon@--de => --decompress|--detect|"
    "uneon@-c => -c|"
)
for row in "${cases[@]}"; do
    words=${row%% => *}
    expected=${row#* => }
    new_case "complete '${words//@/ }'"
    cd "$FIXTURE" || exit 1
    IFS='@' read -r -a line <<<"$words@"
    offered=$(complete_words "${line[@]}")
    [ "$offered" = "$expected" ] || fail "offered '$offered', expected '$expected'"
done

finish
