# The language of the tool's texts: English, or Japanese when the first of LC_ALL,
# LC_MESSAGES and LANG that is set and not empty names Japanese; a usage error, a
# result code's message, the -l heading, the first line of --help and the system's
# words for an error in Japanese, with the same exit statuses and result codes as in
# English. (Every text's translation and its placeholders: catalogue.py. On Windows
# the console's code page and the interface language: windows.sh.)
. "$(dirname "$0")/lib.sh"

# shown FILE: a text the tool wrote, as UTF-8 (eon.exe writes a redirected stream in
# the ANSI code page, 932 under Wine).
shown() {
    if [ "$ON_WINDOWS" = yes ]; then iconv -f CP932 -t UTF-8 <"$1"; else cat "$1"; fi
}

JA=ja_JP.UTF-8
USAGE_JA="eon: 不明なオプションです: --frobnicate|使い方: eon [オプション]... [ファイル]...|詳しくは 'eon --help' を実行してください。"
USAGE_EN="eon: unknown option: --frobnicate|Usage: eon [OPTION]... [FILE]...|Try 'eon --help' for more information."

# The system's words for a missing file in Japanese: the C library's, as another
# program of this system prints them (English where its translations are not
# installed); Wine's own under Wine.
if [ "$ON_WINDOWS" = yes ]; then
    MISSING_JA="ファイルが見つかりません"
else
    MISSING_JA=$(LC_ALL=$JA cat "$WORK/nothing.txt" 2>&1 | sed 's/^[^:]*: [^:]*: //')
fi

# name @ locale variables (VARIABLE=VALUE ...) @ setup @ eon arguments @ status @
# stream (out, err) @ its lines, exactly, "|" between them (a regex where it begins
# with "~": some line matches it)
cases=(
    "LANG=ja_JP.UTF-8: a usage error@LANG=$JA@:@--frobnicate@64@err@$USAGE_JA"
    "LANG=ja, no territory or codeset@LANG=ja@:@--frobnicate@64@err@$USAGE_JA"
    "LANG=en_US.UTF-8: English@LANG=en_US.UTF-8@:@--frobnicate@64@err@$USAGE_EN"
    "LANG=jam_JM, another language beginning in ja@LANG=jam_JM@:@--frobnicate@64@err@$USAGE_EN"
    "LC_ALL=C over LANG=ja@LC_ALL=C LANG=$JA@:@--frobnicate@64@err@$USAGE_EN"
    "LC_ALL=ja over LC_MESSAGES=C@LC_ALL=$JA LC_MESSAGES=C@:@--frobnicate@64@err@$USAGE_JA"
    "LC_MESSAGES=ja over LANG=C@LC_MESSAGES=$JA LANG=C@:@--frobnicate@64@err@$USAGE_JA"
    "an empty LC_ALL is passed over@LC_ALL= LC_MESSAGES=$JA@:@--frobnicate@64@err@$USAGE_JA"
    "--help's first line@LANG=$JA@:@--help@0@out@~使い方: eon \\[オプション\\]\\.\\.\\. \\[ファイル\\]\\.\\.\\."
    "a result code's message, the same code@LANG=$JA@make_eon f.eon 20000; truncate -s 400 f.eon@-d f.eon@1@err@eon: f.eon: 途中で切れています: ビット列が早く終わっています (エラーコード 205)"
    "a warning, the same status@LANG=$JA@make_text f 900; echo old >f.eon@f@2@err@eon: f.eon: すでに存在します。上書きしません (-f で置き換えます)"
    "the system's words for a missing file@LANG=$JA@:@nothing.txt@1@err@eon: nothing.txt: $MISSING_JA"
    "-l: the heading in columns, the rows as in English@LANG=$JA@cp \"\$DATA/aab.eon\" .@-l aab.eon@0@out@      圧縮後       圧縮前  削減率 値の数  検査  状態           名前|          17            3 -466.7%      2    no  ok             aab.eon"
)

for row in "${cases[@]}"; do
    IFS='@' read -r name variables setup arguments status stream lines <<<"$row"
    new_case "$name" || continue
    eval "$setup"
    # shellcheck disable=SC2086 # the variables and arguments columns are split on purpose
    env -u LC_ALL -u LC_MESSAGES -u LANG $variables "$EON" $arguments </dev/null >"$OUT" 2>"$ERR"
    STATUS=$?
    expect_status "$status"
    if [ "$stream" = out ]; then text=$(shown "$OUT"); else text=$(shown "$ERR"); fi
    if [ "${lines#\~}" != "$lines" ]; then
        grep -Eqx -- "${lines#\~}" <<<"$text" || fail "no line matches '${lines#\~}': $(head -c 300 <<<"$text")"
    else
        [ "$text" = "$(tr '|' '\n' <<<"$lines")" ] || fail "$stream: '$text'"
    fi
done

finish
