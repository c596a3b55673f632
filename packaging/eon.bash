# bash completion for eon, eoncat and uneon. Installed as
# share/bash-completion/completions/eon, with eoncat and uneon there linked to it, the
# files bash-completion loads for each command; "source" it to try it by hand.
#
# Completes the options of eon --help, a thread count after -T (0 to the number of
# processors), any path after -o, a folder after --output-dir, and as FILE any file or
# folder: only eon files (*.eon) and folders where the files are read as eon files
# (-d, -t, -l, and always for eoncat and uneon).

# _eon_unquote WORD: sets _eon_word to WORD as the shell will read it, for the ways of
# typing a name that a completion meets: an opening quote, backslashes before the
# characters they escape.
_eon_unquote() {
    local word=$1 i
    _eon_word=""
    case $word in
    \'* | \"*)
        _eon_word=${word:1}
        return
        ;;
    esac
    for ((i = 0; i < ${#word}; i++)); do
        [[ ${word:i:1} == \\ ]] && ((i++))
        _eon_word+=${word:i:1}
    done
}

# _eon_paths KIND WORD: the paths that complete WORD, into COMPREPLY: KIND any (files
# and folders), folders, or eon (eon files and folders).
_eon_paths() {
    local kind=$1 path real
    _eon_unquote "$2"
    # Names quoted as the line needs them, folders ended by "/" (outside a completion,
    # as in a test, compopt has nothing to set).
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    case $kind in
    folders) mapfile -t COMPREPLY < <(compgen -d -- "$_eon_word") ;;
    any) mapfile -t COMPREPLY < <(compgen -f -- "$_eon_word") ;;
    eon)
        while IFS= read -r path; do
            real=$path
            [[ $real == "~/"* ]] && real=$HOME/${real#"~/"}
            if [[ $path == *.eon || -d $real ]]; then COMPREPLY+=("$path"); fi
        done < <(compgen -f -- "$_eon_word")
        ;;
    esac
}

_eon() {
    # Every option of eon --help (tests/cli/completion.sh holds the two to each other).
    local options="-d --decompress -t --test -l --list --detect -r --recursive
        -o --output --output-dir -c --stdout -f --force --rm -k --keep --no-check
        -T --threads --diagnostics -q --quiet -v --verbose --progress --no-progress
        -h --help -V --version"
    local cur=${COMP_WORDS[COMP_CWORD]} word i j letter
    local files=any  # what a FILE may be: any, or eon
    local pending="" # the option whose argument comes next
    local options_end=no
    case ${COMP_WORDS[0]##*/} in
    eoncat | uneon) files=eon ;;
    esac

    # The words before the current one, read as eon reads them: an option's argument
    # is no option, "--" ends the options, a short option that takes an argument ends
    # a cluster (-dT4). Bash breaks "--output=PATH" into three words at the "=".
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [ -n "$pending" ]; then
            [[ $word == = && $pending == --* ]] || pending=""
            continue
        fi
        [ "$options_end" = no ] || continue
        case $word in
        --) options_end=yes ;;
        --decompress | --test | --list) files=eon ;;
        --output | --output-dir | --threads) pending=$word ;;
        --*) ;;
        -?*)
            for ((j = 1; j < ${#word}; j++)); do
                letter=${word:j:1}
                case $letter in
                d | t | l) files=eon ;;
                o | T)
                    ((j == ${#word} - 1)) && pending=-$letter
                    break
                    ;;
                esac
            done
            ;;
        esac
    done
    if [[ $cur == = && $pending == --* ]]; then
        cur=""
    fi

    case $pending in
    -T | --threads)
        local processors
        processors=$(nproc 2>/dev/null || echo 1)
        mapfile -t COMPREPLY < <(compgen -W "$(seq 0 "$processors")" -- "$cur")
        ;;
    --output-dir) _eon_paths folders "$cur" ;;
    -o | --output) _eon_paths any "$cur" ;;
    *)
        if [[ $options_end == no && $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        else
            _eon_paths "$files" "$cur"
        fi
        ;;
    esac
}

complete -F _eon eon eoncat uneon
