#!/usr/bin/env bash
# make_completion.sh PROGRAM OUT: the bash completion of retrace, from the help its
# parsers print, so that it names every option each parser has: for each command its
# options, and for each option taking a value the values it lists (sharp|nearest|smooth),
# the key names for KEY@... and files or folders for FILE and DIR.
set -euo pipefail
program="$1" out="$2"
commands=(record storyboard timeline image)

# "name|value text" for each option line of a help: "  -o,--output FILE REQUIRED  ...".
option_lines() {
    "$program" "$@" --help | sed -nE 's/^  (-[a-zA-Z],)?(--[a-z][a-z0-9-]*)( ([^ ]+))?( .*)?$/\1\2|\4/p'
}

# The words to complete after an option with this value text; a function name for the
# kinds that are not a fixed list.
value_words() {
    case "$1" in
        KEY@*) echo "@keys" ;;
        DIR) echo "@folders" ;;
        FILE*) echo "@files" ;;
        *"|"*) tr '|' '\n' <<< "$1" | grep -E '^[a-z0-9.-]+$' | paste -sd ' ' ;;
        *) echo "@none" ;;  # a number, a moment: nothing to offer
    esac
}

# One command's table: its options, and the values of those that take one.
command_table() {
    local name="$1"; shift
    local options=() line spelling value
    printf '    %s)\n' "$name"
    printf '        case "$prev" in\n'
    while IFS='|' read -r spelling value; do
        for option in ${spelling//,/ }; do options+=("$option"); done
        [ -z "$value" ] && continue
        printf '            %s) words="%s" ;;\n' "${spelling//,/|}" "$(value_words "$value")"
    done < <(option_lines "$@")
    printf '        esac\n'
    printf '        options="%s" ;;\n' "${options[*]}"
}

keys=$("$program" --help | sed -nE 's/^Key names \(any case\): //p' | tr -d ',')
image_subcommands=$("$program" image --help |
    sed -n '/^Subcommands:/,$p' | sed -nE 's/^  ([a-z]+) .*/\1/p' | tr '\n' ' ')

{
    cat <<'HEAD'
# bash completion for retrace, made from its parsers' help during the build.
_retrace() {
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
    local command=retrace words="" options="" first=1
    case "${COMP_WORDS[1]:-}" in
HEAD
    printf '        %s) command="${COMP_WORDS[1]}"; first=2 ;;\n' "$(IFS="|"; echo "${commands[*]}")"
    printf '    esac\n'
    printf '    if [ "$command" = image ] && [ "$COMP_CWORD" -gt 2 ]; then\n'
    printf '        command="image ${COMP_WORDS[2]}"; first=3\n'
    printf '    fi\n'
    printf '    case "$command" in\n'
    command_table retrace
    for command in record storyboard timeline; do command_table "$command" "$command"; done
    printf '    image)\n        options="-h --help"; words="%s" ;;\n' "$image_subcommands"
    for sub in $image_subcommands; do command_table "\"image $sub\"" image "$sub"; done
    cat <<TAIL
    esac
    local keys="$keys"
TAIL
    cat <<'TAIL'
    # An option's value: a list, a key name and a moment, a file or a folder.
    if [ -n "$words" ] && [ "$COMP_CWORD" -ge "$first" ] && [[ "$prev" == -* ]]; then
        case "$words" in
            @files) COMPREPLY=($(compgen -f -- "$cur")) ;;
            @folders) COMPREPLY=($(compgen -d -- "$cur")) ;;
            @none) COMPREPLY=() ;;
            @keys)
                # A list of KEY@WHEN items: the key names of the last, before its @.
                local done="" item="$cur"
                [[ "$cur" == *,* ]] && done="${cur%,*}," item="${cur##*,}"
                if [[ "$item" != *@* ]]; then
                    compopt -o nospace 2> /dev/null
                    COMPREPLY=($(compgen -P "$done" -S @ -W "$keys" -- "$item"))
                fi
                ;;
            *) COMPREPLY=($(compgen -W "$words" -- "$cur")) ;;
        esac
        return
    fi
    if [ "$command" = image ] && [ "$COMP_CWORD" -eq 2 ] && [[ "$cur" != -* ]]; then
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
    elif [ "$command" = retrace ] && [ "$COMP_CWORD" -eq 1 ] && [[ "$cur" != -* ]]; then
TAIL
    printf '        COMPREPLY=($(compgen -W "%s" -- "$cur"))\n' "${commands[*]}"
    cat <<'TAIL'
    elif [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _retrace retrace
TAIL
} > "$out"
