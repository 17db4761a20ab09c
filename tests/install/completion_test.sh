#!/usr/bin/env bash
# completion_test.sh COMPLETION: bash's completion function of retrace on partial lines.
set -uo pipefail
source "$1" || exit 1
cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT
mkdir pics && touch run.jsonl

failed=0
# Each case: the words of the line, the last the one being completed | the offers.
while IFS='|' read -r line expected; do
    read -ra COMP_WORDS <<< "$line"
    [[ "$line" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _retrace
    got="${COMPREPLY[*]}"
    if [ "$got" != "$expected" ]; then
        echo "completion_test: '$line': offered '$got', expected '$expected'" >&2
        failed=1
    fi
done <<'CASES'
retrace |record storyboard timeline image
retrace --full|--fullscreen
retrace --scaling |sharp nearest smooth
retrace --scaling sm|smooth
retrace --refresh |host
retrace --press spa|space@
retrace --hold esc@1-2,ent|esc@1-2,enter@
retrace --press space@|
retrace --dump |pics
retrace --trace run|run.jsonl
retrace --max-seconds |
retrace record --fps |native 60 50 30
retrace record --s|--size --scaling --sound
retrace record --lossless --fps 3|30
retrace storyboard --col|--columns
retrace image |build check show extract exe
retrace image build --ou|--output
retrace image extract --f|--force
retrace image check --effect|
CASES
exit $failed
