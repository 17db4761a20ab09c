#!/usr/bin/env bash
# CPU time per emulated second, side by side in one run under Xvfb: DOSBox playing
# RETRACE.EXE, and retrace playing the same intro in its window (and headless, for
# scale). Space goes down about 8 s into each run, after the reveal.
#   bench/dos_vs_emulated.sh [BUILD_DIR]      (default: build)
# DOSBox keeps wall-clock time, so its emulated seconds are the seconds it ran, DOS
# start and exit included; it runs with the DOS tests' settings (tests/dos/dosbox.conf),
# once at cycles=max, as the tests do, where it spends whatever the host gives it, and
# once at a fixed 30,000 cycles a millisecond, about a fast 386, where it idles once
# those are done. retrace's emulated seconds are its trace's, from power-on to the exit.
set -euo pipefail

build=$(realpath "${1:-build}")
dosbox_conf=$(realpath "$(dirname "$0")/../tests/dos/dosbox.conf")
if [ "${2:-}" != "--inside" ]; then
    for tool in dosbox xvfb-run xdotool xauth; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
    done
    for file in "$build/dos/RETRACE.EXE" "$build/host/retrace"; do
        [ -e "$file" ] || { echo "$0: no $file: build retrace_exe and retrace first" >&2; exit 2; }
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" --inside
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$build/dos/RETRACE.EXE" "$work/c/"
export SDL_AUDIODRIVER=dummy
TIMEFORMAT='%U %S %R'

# "user system wall" seconds of the command, into the file named first.
timed() {
    local into=$1
    shift
    { time "$@" >/dev/null 2>&1; } 2> "$into"
}

cpu_per_second() {  # user system emulated-seconds
    awk -v u="$1" -v s="$2" -v e="$3" \
        'BEGIN { printf "%8.3f s CPU over %6.2f emulated s: %.4f", u + s, e, (u + s) / e }'
}

dosbox_run() {  # cycles setting, label
    # A second file's settings override the first's.
    printf '[cpu]\ncycles=%s\n' "$1" > "$work/cycles.conf"
    timed "$work/times" dosbox -conf "$dosbox_conf" -conf "$work/cycles.conf" -noconsole \
        -c "mount c \"$work/c\"" -c "c:" -c "RETRACE" -c "exit" &
    local run=$!
    local window
    window=$(xdotool search --sync --onlyvisible --class dosbox | head -1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 8
    xdotool keydown space
    sleep 0.3
    xdotool keyup space
    wait $run
    read -r user system wall < "$work/times"
    printf '%-34s %s\n' "$2" "$(cpu_per_second "$user" "$system" "$wall")"
}

retrace_run() {  # label, options
    local label=$1
    shift
    timed "$work/times" "$build/host/retrace" --press space@pass:560 \
        --trace "$work/trace.jsonl" "$@"
    read -r user system _ < "$work/times"
    local emulated
    emulated=$(grep '"event":"exit"' "$work/trace.jsonl" | sed 's/.*"time":\([0-9.]*\).*/\1/')
    printf '%-34s %s\n' "$label" "$(cpu_per_second "$user" "$system" "$emulated")"
}

echo "CPU seconds per emulated second (user + system), one run each, under Xvfb:"
dosbox_run max "DOSBox 0.74, cycles=max"
dosbox_run "fixed 30000" "DOSBox 0.74, cycles=fixed 30000"
retrace_run "retrace, in its window"
retrace_run "retrace --headless" --headless
