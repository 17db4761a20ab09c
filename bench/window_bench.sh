#!/usr/bin/env bash
# Plays the intro in a window on a virtual X display for 20 emulated seconds (the
# scroller running, Space never pressed) and reports, for each scaling, the process's
# processor time per emulated second and how evenly the refreshes were shown. Xvfb
# has no graphics processor, so every pixel of the window is drawn by the processor:
# a last run in a small window shows what is left without that.
#   bench/window_bench.sh [RETRACE] [SECONDS] [-- more retrace options]
set -euo pipefail

retrace=$(realpath "${1:-build/host/retrace}")
seconds=${2:-20}
shift $(( $# > 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
extra=("$@")
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null' EXIT

start_display() {
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; }
    local number
    for number in $(seq 91 199); do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then break; fi
    done
    Xvfb ":$number" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    export DISPLAY=":$number"
}

# One run: the scaling, then a label for the line.
run() {
    local scaling=$1 label=$2 report cpu user system
    report=$(mktemp)
    TIMEFORMAT='%U %S'
    cpu=$( { time "$retrace" --scaling "$scaling" --max-seconds "$seconds" --pacing-report "${extra[@]}" \
                >"$report" 2>/dev/null; } 2>&1 ) || true
    read -r user system <<<"$cpu"
    awk -v u="$user" -v s="$system" -v t="$seconds" -v label="$label" \
        'BEGIN { printf "%s: %.1f ms of processor time per emulated second (%.1f%% of one core)\n", label, (u + s) / t * 1000, (u + s) / t * 100 }'
    sed -n 's/^retrace: pacing: /    /p' "$report"
    rm -f "$report"
}

unset WAYLAND_DISPLAY
echo "a ${seconds}-second run in a window on Xvfb"
start_display 1920x1080x24
for scaling in sharp nearest smooth; do run "$scaling" "$scaling, 1280 x 960 window"; done
start_display 640x480x24
run sharp "sharp, 320 x 240 window"
