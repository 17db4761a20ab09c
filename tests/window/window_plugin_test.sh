#!/usr/bin/env bash
# The window as a plugin: the program maps none of the window's libraries, and without
# a plugin it can load it says so in one line, pointing to --headless, with exit code 2.
#   window_plugin_test.sh RETRACE
set -uo pipefail

source "$(dirname "$0")/../plugin_checks.sh"

maps_none_of 'libSDL|libX11|libxcb|libwayland|libasound|libpulse|libGL|libEGL' "the window's"

# A copy of the program in a folder of its own, without the plugin, then with a file
# in its place that is no library.
cp "$retrace" "$work/retrace"
for case in missing broken; do
    [ "$case" = broken ] && printf 'not a library' >"$work/retrace-window.so"
    message=$(DISPLAY=:0 "$work/retrace" 2>&1 >/dev/null)
    code=$?
    lines=$(printf '%s\n' "$message" | wc -l)
    if [ $code -eq 2 ] && [ "$lines" -eq 1 ] && [[ "$message" == *"--headless"* ]] &&
        [[ "$message" == *"retrace-window.so"* ]]; then
        pass "plugin $case: one line naming it and pointing to --headless, exit code 2"
    else
        fail "plugin $case: exit code $code, $lines lines: $message"
    fi
done

finish
