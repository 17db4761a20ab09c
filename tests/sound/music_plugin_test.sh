#!/usr/bin/env bash
# libopenmpt as a plugin: the program maps none of libopenmpt's libraries, and without a
# plugin it can load, music asked for is one line naming the plugin: --music is refused
# with exit code 2, the built-in tune into --audio-out leaves the run silent.
#   music_plugin_test.sh RETRACE MODULE
set -uo pipefail

source "$(dirname "$0")/../plugin_checks.sh"
module=$(realpath "$2")

maps_none_of 'openmpt|mpg123|vorbis|ogg' "libopenmpt's"

# A copy of the program in a folder of its own, without the plugin, then with a file
# in its place that is no library.
mkdir "$work/bin"
cp "$retrace" "$work/bin/retrace"
sound=(--headless --sound --press 1@0.5,space@pass:420 --max-seconds 3)
for case in missing broken; do
    [ "$case" = broken ] && printf 'not a library' >"$work/bin/retrace-music.so"
    message=$("$work/bin/retrace" "${sound[@]}" --music "$module" 2>&1 >/dev/null)
    code=$?
    lines=$(printf '%s\n' "$message" | wc -l)
    if [ $code -eq 2 ] && [ "$lines" -eq 1 ] && [[ "$message" == *"retrace-music.so"* ]]; then
        pass "plugin $case, --music: one line naming it, exit code 2"
    else
        fail "plugin $case, --music: exit code $code, $lines lines: $message"
    fi
    message=$("$work/bin/retrace" "${sound[@]}" --audio-out "$work/run.wav" 2>&1 >/dev/null)
    if [[ "$message" == *"retrace-music.so"*"the intro runs silent"* ]]; then
        pass "plugin $case, --audio-out: the run silent, saying why"
    else
        fail "plugin $case, --audio-out: $message"
    fi
done

finish
