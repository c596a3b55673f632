# What is refused, and what -f changes: existing outputs, inputs that already are
# compressed, folders, devices and symbolic links, outputs that would replace
# their input.
. "$(dirname "$0")/lib.sh"

# Each case prepares its folder, runs one command, and states the status, a
# stderr line, and a check that must hold afterwards.
# name | setup | eon arguments | status | stderr line (regex) | check afterwards
cases=(
    "existing output kept|make_text a.txt 900; echo old >a.txt.eon|a.txt|2|eon: a.txt.eon: already exists; not overwritten \\(-f replaces it\\)|grep -qx old a.txt.eon"
    "existing output replaced with -f|make_text a.txt 900; echo old >a.txt.eon|-f a.txt|0||\"\$EON\" -dc a.txt.eon | cmp -s - a.txt"
    "existing restore target kept|make_eon a.eon 900; echo old >a|-d a.eon|2|eon: a: already exists; not overwritten \\(-f replaces it\\)|grep -qx old a"
    "existing restore target replaced with -f|make_eon a.eon 900; echo old >a|-d -f a.eon|0||\"\$EON\" -dc a.eon | cmp -s - a"
    "eon input not compressed again|make_eon a.eon 900|a.eon|2|eon: a.eon: already an eon file; not compressed again.*|test ! -e a.eon.eon"
    "eon input compressed with -f|make_eon a.eon 900|-f a.eon|0||\"\$EON\" -dc a.eon.eon | cmp -s - a.eon"
    "a text that begins like an eon header is compressed|printf 'eon;2024;total\\n1;2;3\\n' >t.csv|t.csv|0||\"\$EON\" -dc t.csv.eon | cmp -s - t.csv"
    "and so it is in a walk with -r -f|mkdir d; printf 'eon;2024;total\\n1;2;3\\n' >d/t.csv|-r -f d|0||\"\$EON\" -dc d/t.csv.eon | cmp -s - d/t.csv"
    "0e2 input not compressed again|printf '0e2;7;abcdefg' >z.0e2|z.0e2|2|eon: z.0e2: already a 0e2 file; not compressed again.*|test ! -e z.0e2.eon"
    "folder skipped|mkdir sub|sub|2|eon: sub: is a directory; skipped|test ! -e sub.eon"
    "device skipped|true|/dev/null|2|eon: /dev/null: is not a regular file; skipped|test ! -e /dev/null.eon"
    "fifo skipped|mkfifo pipe|pipe|2|eon: pipe: is not a regular file; skipped|test ! -e pipe.eon"
    "symbolic link skipped|make_text a.txt 900; ln -s a.txt l|l|2|eon: l: is a symbolic link; skipped \\(-f follows it\\)|test ! -e l.eon -a ! -e a.txt.eon"
    "symbolic link followed with -f|make_text a.txt 900; ln -s a.txt l|-f l|0||\"\$EON\" -dc l.eon | cmp -s - a.txt"
    "symbolic link to an eon file not restored|make_eon a.eon 900; ln -s a.eon l.eon|-d l.eon|2|eon: l.eon: is a symbolic link; skipped \\(-f follows it\\)|test ! -e l"
    "dangling symbolic link skipped|ln -s nothing l|l|2|eon: l: is a symbolic link; skipped \\(-f follows it\\)|test ! -e l.eon"
    "plain file not restored|make_text a.txt 900|-d a.txt|1|eon: a.txt: not an eon file|test \"\$(ls)\" = a.txt"
    "0e2 file not restored|printf '0e2;7;abcdefg' >z.0e2|-d z.0e2|1|eon: z.0e2: .* \\(result 600\\)|test \"\$(ls)\" = z.0e2"
    "folder in the way even with -f|make_text a.txt 900; mkdir a.txt.eon|-f a.txt|2|eon: a.txt.eon: is a directory; not overwritten|test -d a.txt.eon"
    "fifo in the way even with -f|make_text a.txt 900; mkfifo a.txt.eon|-f a.txt|2|eon: a.txt.eon: is not a regular file; not overwritten|test -p a.txt.eon"
    "restore onto its own input|make_eon a.eon 900; cp a.eon keep|-d -f -o a.eon a.eon|1|eon: a.eon: .* \\(result 207\\)|cmp -s a.eon keep"
    "compress onto its own input|make_text a.txt 900; cp a.txt keep|-f -o a.txt a.txt|1|eon: a.txt: .* \\(result 107\\)|cmp -s a.txt keep"
    "compress onto a hard link of the input|make_text a.txt 900; ln a.txt b; cp a.txt keep|-f -o b a.txt|1|eon: a.txt: .* \\(result 107\\)|cmp -s b keep"
)

WINDOWS_SKIPS=(
    "device skipped@/dev/null is a Linux device; Windows devices are no paths of a folder"
    "fifo*@Windows has no named pipes in folders"
    "*symbolic link*@Wine shows a Linux symbolic link as the file it points to"
)

for row in "${cases[@]}"; do
    IFS='|' read -r name setup arguments status line check <<<"$row"
    new_case "$name" || continue
    eval "$setup"
    # shellcheck disable=SC2086 # the arguments column is split on purpose
    run $arguments
    expect_status "$status"
    if [ -n "$line" ]; then
        expect_err_line "$line"
    else
        expect_no_stderr
    fi
    eval "$check" || fail "afterwards: $check"
    [ -z "$(ls -A | grep '^\.eon-')" ] || fail "temporary folder left behind"
done

finish
