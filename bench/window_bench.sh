#!/usr/bin/env bash
# Plays the intro in a window on a virtual X display and reports, for each scaling, the
# process's processor time per emulated second over 20 emulated seconds (the scroller
# running, Space never pressed) and how evenly the refreshes were shown. For sharp
# scaling in the 1280 x 960 window it also reports the processor time during the
# fade-in, the scroller and the fade-out, the peak memory, and the time from the
# program's start to the first refresh shown. Xvfb has no graphics processor, so every
# pixel of the window is drawn by the processor: a last run in a small window shows
# what is left without that.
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

# Processor nanoseconds all threads of process $1 have run so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }

# The processor time per emulated second during each phase of the intro, in one run
# with Space pressed after the reveal. Emulated time follows the wall clock from the
# first refresh, so each phase is sampled between wall times after the start that keep
# clear of the start and of the phases' edges: the fade-in (a new palette every
# refresh) from 0.03 to 0.94 emulated seconds, the scroller (a band of rows) to 6.04 s,
# the fade-out (a new palette every third refresh) to 8.75 s.
phases() {
    local label=$1 marks=(0.3 0.85 1.5 5.5 6.4 8.5) times=() cpus=() pid start mark wait_s peak
    "$retrace" --scaling sharp --press space@pass:420 --max-seconds 9 "${extra[@]}" >/dev/null 2>&1 &
    pid=$!
    start=$(date +%s%N)
    for mark in "${marks[@]}"; do
        wait_s=$(awk -v m="$mark" -v s="$start" -v n="$(date +%s%N)" \
            'BEGIN { w = m - (n - s) / 1e9; print (w > 0 ? w : 0) }')
        sleep "$wait_s"
        times+=("$(date +%s%N)")
        cpus+=("$(cpu_ns "$pid")")
    done
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    wait "$pid" || true
    local phase names=(fade-in scroller fade-out)
    for phase in 0 1 2; do
        awk -v label="$label, ${names[$phase]}" -v c0="${cpus[$((phase * 2))]}" -v c1="${cpus[$((phase * 2 + 1))]}" \
            -v t0="${times[$((phase * 2))]}" -v t1="${times[$((phase * 2 + 1))]}" \
            'BEGIN { r = (c1 - c0) / (t1 - t0); printf "%s: %.1f ms of processor time per emulated second (%.1f%% of one core)\n", label, r * 1000, r * 100 }'
    done
    awk -v label="$label" -v kb="$peak" 'BEGIN { printf "%s, through the fade-out: peak memory %.1f MB\n", label, kb / 1024 }'
}

# The time from the program's start to its first refresh shown, as its pacing report
# gives it, and the peak memory of a run that ends soon after: medians of seven starts.
starts() {
    local label=$1 report memory firsts=() peaks=()
    report=$(mktemp)
    memory=$(mktemp)
    for _ in 1 2 3 4 5 6 7; do
        /usr/bin/time -f '%M' -o "$memory" "$retrace" --scaling sharp --max-seconds 0.1 --pacing-report \
            "${extra[@]}" >"$report" 2>/dev/null || true
        firsts+=("$(sed -n 's/.*the first \([0-9.]*\) ms after the program started.*/\1/p' "$report")")
        peaks+=("$(tail -1 "$memory")")
    done
    rm -f "$report" "$memory"
    printf '%s\n' "${firsts[@]}" | sort -n | awk -v label="$label" '
        NF { a[++n] = $1 }
        END { if (n) printf "%s, start: the first refresh shown %.1f ms after the program started", label, a[int((n + 1) / 2)];
              else printf "%s, start: this retrace does not report its first refresh", label }'
    printf '%s\n' "${peaks[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf ", peak memory %.1f MB (medians of %d starts)\n", a[int((NR + 1) / 2)] / 1024, NR }'
}

unset WAYLAND_DISPLAY
echo "a ${seconds}-second run in a window on Xvfb"
start_display 1920x1080x24
for scaling in sharp nearest smooth; do run "$scaling" "$scaling, 1280 x 960 window"; done
phases "sharp, 1280 x 960 window"
starts "sharp, 1280 x 960 window"
start_display 640x480x24
run sharp "sharp, 320 x 240 window"
