#!/usr/bin/env bash
# The recorder as a plugin: the program maps none of FFmpeg's libraries, and without a
# plugin it can load, each study command says so in one line naming the plugin, with
# exit code 2 and no file written.
#   record_plugin_test.sh RETRACE
set -uo pipefail

source "$(dirname "$0")/../plugin_checks.sh"

maps_none_of 'libav|libsw' "FFmpeg's"

# A copy of the program in a folder of its own, without the plugin, then with a file
# in its place that is no library.
mkdir "$work/bin" "$work/out"
cp "$retrace" "$work/bin/retrace"
for case in missing broken; do
    [ "$case" = broken ] && printf 'not a library' >"$work/bin/retrace-record.so"
    for command in "record $work/out/intro.mp4" "storyboard $work/out/board.png" \
                   "timeline $work/out/run.svg"; do
        message=$("$work/bin/retrace" $command 2>&1 >/dev/null)
        code=$?
        lines=$(printf '%s\n' "$message" | wc -l)
        if [ $code -eq 2 ] && [ "$lines" -eq 1 ] && [[ "$message" == *"retrace-record.so"* ]] &&
            [ -z "$(ls -A "$work/out")" ]; then
            pass "plugin $case, ${command%% *}: one line naming it, exit code 2, no file"
        else
            fail "plugin $case, ${command%% *}: exit code $code, $lines lines: $message"
        fi
    done
done

finish
