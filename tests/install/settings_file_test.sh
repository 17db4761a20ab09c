#!/usr/bin/env bash
# settings_file_test.sh RETRACE: the settings file as the program reads it. The recorder's
# section sets its defaults and the command line wins (the GIF's own header gives its
# size); a line refused is one line naming the file and the line, exit code 2, for the
# window's section and the recorder's; --no-config reads none; --config FILE reads that.
set -uo pipefail
retrace="$1"
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/retrace"
settings="$XDG_CONFIG_HOME/retrace/retrace.ini"
failed=0
fail() { echo "settings_file_test: $*" >&2; failed=1; }

# The width and height of a GIF, from its logical screen descriptor.
gif_size() { od -An -tu2 -j6 -N4 "$1" | awk '{print $1 "x" $2}'; }

printf '; the recorder smaller\n[record]\nsize = 320x240\n' > "$settings"
"$retrace" record --quiet --to pass:3 "$work/small.gif" || fail "record with a settings file failed"
[ "$(gif_size "$work/small.gif")" = 320x240 ] || fail "[record] size: $(gif_size "$work/small.gif")"
"$retrace" record --quiet --to pass:3 --size 640x480 "$work/large.gif"
[ "$(gif_size "$work/large.gif")" = 640x480 ] || fail "--size did not win: $(gif_size "$work/large.gif")"
"$retrace" record --quiet --to pass:3 --no-config "$work/plain.gif"
[ "$(gif_size "$work/plain.gif")" = 1280x960 ] || fail "--no-config read the file"

# Each case: the file's text | the command's arguments | the line it must say.
while IFS='|' read -r text arguments expected; do
    printf "$text" > "$settings"
    message=$("$retrace" $arguments 2>&1 > /dev/null)
    status=$?
    if [ $status -ne 2 ] || [ "$message" != "$expected" ]; then
        fail "'$text' with '$arguments': exit code $status, said '$message'"
    fi
done <<CASES
[window]\nfullscreen = true\nscaling = blurry\n||retrace: $settings:3: scaling: 'blurry' is not sharp, nearest or smooth
[window]\nfulscreen = true\n||retrace: $settings:2: 'fulscreen' is not a setting of [window] (scaling, fullscreen, refresh, integer-scale, square-pixels)
[window]\nfullscreen = maybe\n||retrace: $settings:2: fullscreen: 'maybe' is not true or false
[window]\nrefresh = 0\n||retrace: $settings:2: refresh: '0' is not a rate in Hz above 0 and at most 1000, or host
[windows]\n||retrace: $settings:1: [windows] is not a section of the settings ([window] and [record])
scaling = smooth\n||retrace: $settings:1: 'scaling' is outside the sections ([window] and [record])
[record]\n\nfps = 61\n|record --quiet $work/out.gif|retrace: $settings:3: fps: '61' is not native, 60, 50 or 30
[window]\n|--config $work/none.ini|retrace: $work/none.ini: the settings file cannot be read
CASES
exit $failed
