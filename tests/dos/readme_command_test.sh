#!/usr/bin/env bash
# The README's commands for playing RETRACE.EXE and RETRACES.EXE in DOSBox, run as
# written (from the source folder, with the build's programs) under an X server of its
# own and a fresh home: DOSBox must open its window and still be playing the intro
# seconds later.
#   readme_command_test.sh SOURCE_DIR RETRACE_EXE
# Exit code 0 when it plays, 1 when not, 77 when a tool is missing.
set -uo pipefail

if [ "${1:-}" != "--inside" ]; then
    for tool in dosbox xvfb-run xdotool xauth; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is not installed"; exit 77; }
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
source_dir=$2
exe=$3
# The README's commands for RETRACE.EXE and for RETRACES.EXE, which lies beside it and
# plays with the sound settings laid over.
home=$(mktemp -d)
dosbox=""
trap 'kill "$dosbox" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
for name in RETRACE RETRACES; do
    command=$(sed -n "s/^\(dosbox .*$name\.EXE\).*/\1/p" "$source_dir/README.md" | head -1)
    [ -n "$command" ] || { echo "FAILED: README.md has no dosbox command for $name.EXE"; exit 1; }
    command=${command/build\/dos\/$name.EXE/$(dirname "$exe")/$name.EXE}
    (cd "$source_dir" && HOME=$home exec $command) >"$home/dosbox.log" 2>&1 &
    dosbox=$!
    sleep 4
    if ! kill -0 "$dosbox" 2>/dev/null || [ -z "$(xdotool search --onlyvisible --class dosbox 2>/dev/null)" ]; then
        echo "FAILED: '$command' ended or opened no window: $(tail -5 "$home/dosbox.log")"
        exit 1
    fi
    echo "ok: '$command' plays the intro in DOSBox"
    kill "$dosbox"
    wait "$dosbox" 2>/dev/null
    for _ in $(seq 25); do [ -z "$(xdotool search --onlyvisible --class dosbox 2>/dev/null)" ] && break; sleep 0.2; done
done
exit 0
