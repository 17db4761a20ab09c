#!/usr/bin/env bash
# libpng as a plugin: the program maps none of libpng, and without a plugin it can load,
# a picture read or written is refused naming the plugin, while a run that makes none
# and --version go on (--version saying when the plugin is missing).
#   png_plugin_test.sh RETRACE IMAGE
set -uo pipefail

source "$(dirname "$0")/../plugin_checks.sh"
image=$(realpath "$2")

maps_none_of 'png' "libpng's"

# A copy of the program in a folder of its own, without the plugin, then with a file
# in its place that is no library.
mkdir "$work/bin"
cp "$retrace" "$work/bin/retrace"
for case in missing broken; do
    [ "$case" = broken ] && printf 'not a library' >"$work/bin/retrace-png.so"
    message=$("$work/bin/retrace" image extract "$image" "$work/assets-$case" 2>&1 >/dev/null)
    code=$?
    lines=$(printf '%s\n' "$message" | wc -l)
    if [ $code -eq 2 ] && [ "$lines" -eq 1 ] && [[ "$message" == *"retrace-png.so"* ]] &&
            [ ! -e "$work/assets-$case" ]; then
        pass "plugin $case, image extract: one line naming it, exit code 2, no folder"
    else
        fail "plugin $case, image extract: exit code $code, $lines lines: $message"
    fi
    message=$("$work/bin/retrace" --headless --press space@pass:420 --dump "$work/dump-$case" 2>&1 \
        >/dev/null)
    code=$?
    pictures=$(find "$work/dump-$case" -name '*.png' 2>/dev/null | wc -l)
    if [ $code -ne 0 ] && [ "$pictures" -eq 0 ] && [[ "$message" == *"retrace-png.so"* ]]; then
        pass "plugin $case, --dump: fails naming it, no picture"
    else
        fail "plugin $case, --dump: exit code $code, $pictures pictures: $message"
    fi
    said="PNG pictures (libpng"
    [ "$case" = missing ] && said="retrace-png.so is missing"
    if "$work/bin/retrace" --headless --press space@pass:420 >/dev/null 2>&1 &&
            "$work/bin/retrace" --version | grep -qF "$said"; then
        pass "plugin $case: a run without pictures and --version go on"
    else
        fail "plugin $case: a run without pictures or --version failed"
    fi
done

finish
