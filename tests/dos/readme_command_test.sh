#!/usr/bin/env bash
# The README's commands for playing RETRACE.EXE and RETRACES.EXE in DOSBox, run as
# written (from the source folder, with the build's programs) under an X server of its
# own and a fresh home: DOSBox must open its window, within a minute however loaded the
# machine is, and still be playing the intro 3 s after it appeared.
#   readme_command_test.sh SOURCE_DIR RETRACE_EXE
# Exit code 0 when it plays, 1 when not, 77 when a tool is missing.
set -uo pipefail

if [ "${1:-}" != "--inside" ]; then
    for tool in dosbox xvfb-run xdotool xauth; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is not installed"; exit 77; }
    done
    # A server that loses its display number to another started at the same moment
    # leaves DOSBox without a display: code 75 from inside, and a fresh server.
    for attempt in 1 2 3; do
        code=0
        xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@" || code=$?
        [ "$code" -eq 75 ] || exit "$code"
        echo "no X display for DOSBox (attempt $attempt of 3)"
        sleep 1
    done
    exit 1
fi
source_dir=$2
exe=$3
# The README's commands for RETRACE.EXE and for RETRACES.EXE, which lies beside it and
# plays with the sound settings laid over.
home=$(mktemp -d)
dosbox=""
trap 'kill "$dosbox" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || exit 75
for name in RETRACE RETRACES; do
    command=$(sed -n "s/^\(dosbox .*$name\.EXE\).*/\1/p" "$source_dir/README.md" | head -1)
    [ -n "$command" ] || { echo "FAILED: README.md has no dosbox command for $name.EXE"; exit 1; }
    command=${command/build\/dos\/$name.EXE/$(dirname "$exe")/$name.EXE}
    (cd "$source_dir" && HOME=$home SDL_VIDEODRIVER=x11 exec $command) >"$home/dosbox.log" 2>&1 &
    dosbox=$!
    window=""
    for _ in $(seq 300); do
        kill -0 "$dosbox" 2>/dev/null || break
        window=$(xdotool search --onlyvisible --class dosbox 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.2
    done
    if [ -z "$window" ]; then
        if kill -0 "$dosbox" 2>/dev/null; then
            echo "FAILED: '$command' opened no window within 60 s: $(tail -5 "$home/dosbox.log")"
        else
            grep -q "Can't init SDL" "$home/dosbox.log" && exit 75
            echo "FAILED: '$command' ended without opening a window: $(tail -5 "$home/dosbox.log")"
        fi
        exit 1
    fi
    sleep 3
    if ! kill -0 "$dosbox" 2>/dev/null; then
        echo "FAILED: '$command' ended within 3 s of opening its window: $(tail -5 "$home/dosbox.log")"
        exit 1
    fi
    echo "ok: '$command' plays the intro in DOSBox"
    kill "$dosbox"
    wait "$dosbox" 2>/dev/null
    for _ in $(seq 25); do [ -z "$(xdotool search --onlyvisible --class dosbox 2>/dev/null)" ] && break; sleep 0.2; done
done
exit 0
