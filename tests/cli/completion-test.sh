#!/usr/bin/env bash
# The bash and zsh completion scripts, run by each shell against the built kestrava-collect:
# the candidates they offer for the words typed so far. bash calls the completion function as
# it does at a Tab (COMP_WORDS, COMP_CWORD); zsh calls the function that finds the candidates
# for its completion widget (compsys itself needs a terminal). Without zsh its half is skipped.
# Usage: completion-test.sh KESTRAVA_COLLECT SOURCE_DIR
set -u
program=$1
scripts=$2/packaging/completion
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/rows.csv" "$work/rules.ini"
failures=0

bash_candidates() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kestrava_collect
             printf "%s\n" "${COMPREPLY[@]}"' _ "$scripts/kestrava-collect.bash" "$program" "$@"
}

# zsh answers "files" for a file name, else "words" and the candidates, which compadd then
# matches against the word typed; here the candidates that begin with it are kept.
zsh_candidates() {
    local typed=${!#}
    zsh -fc 'compdef() { :; }; source "$1"; shift; local -a reply
             _kestrava_collect_candidates "$1" $# "$@"; print -rl -- "${reply[@]}"' _ "$scripts/_kestrava-collect" \
        "$program" "$@" | awk -v typed="$typed" 'NR == 1 || index($0, typed) == 1'
}

# check NAME INCLUDED EXCLUDED WORD...: every word of INCLUDED is offered for the last WORD, no
# word of EXCLUDED is; FILES in INCLUDED stands for file names.
check() {
    local name=$1 included=$2 excluded=$3
    shift 3
    local shell offered word
    for shell in bash zsh; do
        [ "$shell" = zsh ] && ! command -v zsh >/dev/null && continue
        offered=$("${shell}_candidates" "$@")
        for word in $included; do
            if [ "$word" = FILES ]; then
                if [ "$shell" = bash ]; then word=$work/rows.csv; else word=files; fi
            fi
            if ! grep -qxF -- "$word" <<<"$offered"; then
                echo "FAIL ($shell) $name: $word not offered for: $*"$'\n'"$offered"
                failures=$((failures + 1))
            fi
        done
        for word in $excluded; do
            if grep -qxF -- "$word" <<<"$offered"; then
                echo "FAIL ($shell) $name: $word offered for: $*"
                failures=$((failures + 1))
            fi
        done
    done
}

check "long options" "--csv" "--json -p" --cs
check "options after a flag" "--csv --quiet -q -k --keywords" "" -q -
check "choices of --shop" "all taobao tmall" "--csv" --shop ""
check "choices of --encoding" "utf8 gbk" "" 男装 --encoding ""
check "a file for --csv" "FILES" "--csv" --csv "$work/ro"
check "a file for -k" "FILES" "" -k "$work/ro"
check "nothing for a number" "" "--csv --json all" -p ""
check "commands first" "history help" "" ""
check "history's subcommands" "show diff" "" history ""
check "history show's options" "--csv --json --links --encoding" "--pages --shop" history show --
check "help's commands" "history" "help show" help ""
check "help history's subcommands" "show diff" "" help history ""
check "keywords after --" "" "--csv history" -- --cs
check "watch among the commands" "watch" "" ""
check "watch's subcommands" "add list run remove test secret" "--csv" watch ""
check "history posted" "posted" "" history ""
check "history posted's options" "--csv --encoding" "--links" history posted --
check "watch add's own and kept options" "--every --at --notify --pages --shop --search-base" "--csv --xlsx --no-history" \
    watch add 早上 --
check "choices of a kept option" "all taobao tmall" "" watch add 早上 --shop ""

# The names of the saved watches, from a program of its own with two watches beside it.
mkdir "$work/program" "$work/program/data"
cp "$program" "$work/program/"
watcher=$work/program/$(basename "$program")
"$watcher" watch add 早上 连衣裙 --every 6h >/dev/null 2>&1
"$watcher" watch add evening 衬衫 --at 20:30 >/dev/null 2>&1
program=$watcher
check "watch names for run" "早上 evening" "add --csv" watch run ""
check "watch names for remove, by their start" "evening" "早上" watch remove e
check "no name for add" "" "早上 evening" watch add ""
check "watch run's option" "--exit-new" "--every" watch run 早上 --

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
command -v zsh >/dev/null || echo "zsh is not installed: only bash was checked"
echo "completion: all cases offered as expected"
