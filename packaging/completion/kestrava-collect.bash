# bash completion for kestrava-collect.
# The options, the names of their values and the commands are read from the program's own
# help (kestrava-collect [COMMAND...] --help), so the completion knows what the installed
# program knows. A value named FILE completes file names, one written a|b|c its choices.

# Prints the help of the command the words name: "" (the collection), "history", "history show".
_kestrava_collect_help() {
    local program=$1
    shift
    "$program" "$@" --help 2>/dev/null
}

# Prints "OPTION VALUE" for every option of a help text (VALUE "-" for a flag).
_kestrava_collect_options() {
    local line names value name
    while IFS= read -r line; do
        [[ $line =~ ^\ +((-[A-Za-z],)?--[A-Za-z0-9-]+)(\ ([^ ]+))?\ *(\ \ |$) ]] || continue
        names=${BASH_REMATCH[1]}
        value=${BASH_REMATCH[4]:--}
        for name in ${names//,/ }; do
            printf '%s %s\n' "$name" "$value"
        done
    done
}

# Prints the words listed under a heading ("Commands:", "Subcommands:") of a help text.
_kestrava_collect_listed() {
    local heading=$1 line inside=
    while IFS= read -r line; do
        if [[ $line == "$heading" ]]; then
            inside=1
        elif [[ -n $inside && $line =~ ^\ +([a-z]+)\ \  ]]; then
            printf '%s\n' "${BASH_REMATCH[1]}"
        elif [[ -n $inside && -z $line ]]; then
            inside=
        fi
    done
}

# Prints the option lines of a help text (read from standard input) for the options that the
# help text $1 names after "Collect options kept:": the collection's options a watch keeps.
_kestrava_collect_kept() {
    local kept line inside=
    while IFS= read -r line; do
        if [[ $line == "Collect options kept:"* ]]; then
            inside=1
        elif [[ -n $inside && -z $line ]]; then
            inside=
        fi
        [[ -n $inside ]] && kept+=" $line"
    done <<<"$1"
    while IFS= read -r line; do
        [[ $line =~ ^\ +(-[A-Za-z],)?(--[A-Za-z0-9-]+) ]] || continue
        [[ $kept =~ ${BASH_REMATCH[2]}[^A-Za-z0-9-] ]] && printf '%s\n' "$line"
    done
}

_kestrava_collect() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=
    local -a command=()
    local i word help
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --name=value: bash splits at '='.
    if [[ $cur == "=" ]]; then
        cur=
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # The command the words so far name, and whether a "--" ended the options.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == "--" ]]; then
            return 0
        fi
        if ((i == 1)) && [[ $word == help || $word == history || $word == watch ]]; then
            command=("$word")
        elif ((i == 2)) && [[ ${command[0]:-} == history || ${command[0]:-} == watch ]] &&
            _kestrava_collect_help "$program" "${command[0]}" | _kestrava_collect_listed Subcommands: |
            grep -qxF -- "$word"; then
            command+=("$word")
        elif ((i == 2)) && [[ ${command[0]:-} == help ]]; then
            command=(help "$word")
        fi
    done

    if [[ ${command[0]:-} == help ]]; then
        if ((COMP_CWORD == 2)); then
            COMPREPLY=($(compgen -W "$(_kestrava_collect_help "$program" | _kestrava_collect_listed Commands: |
                grep -vx help)" -- "$cur"))
        elif ((COMP_CWORD == 3)); then
            COMPREPLY=($(compgen -W "$(_kestrava_collect_help "$program" "${command[1]}" |
                _kestrava_collect_listed Subcommands:)" -- "$cur"))
        fi
        return 0
    fi

    help=$(_kestrava_collect_help "$program" "${command[@]}")
    if [[ ${command[*]} == "watch add" ]]; then
        help+=$'\n'$(_kestrava_collect_help "$program" | _kestrava_collect_kept "$help")
    elif [[ ${command[*]} == "watch run" || ${command[*]} == "watch remove" || ${command[*]} == "watch test" ]] &&
        ((COMP_CWORD == 3)) && [[ $cur != -* ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$("$program" watch list 2>/dev/null | tail -n +2 | cut -f1)" -- "$cur"))
        return 0
    fi
    local value
    value=$(_kestrava_collect_options <<<"$help" | while read -r name value; do
        [[ $name == "$prev" ]] && printf '%s' "$value"
    done)
    if [[ -n $value && $value != - ]]; then
        case $value in
        FILE)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        *\|*) COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur")) ;;
        esac
        return 0
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_kestrava_collect_options <<<"$help" | cut -d' ' -f1)" -- "$cur"))
    elif ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$(_kestrava_collect_listed Commands: <<<"$help")" -- "$cur"))
    elif [[ ${command[*]} == history || ${command[*]} == watch ]] && ((COMP_CWORD == 2)); then
        COMPREPLY=($(compgen -W "$(_kestrava_collect_listed Subcommands: <<<"$help")" -- "$cur"))
    fi
    return 0
}

complete -F _kestrava_collect kestrava-collect
