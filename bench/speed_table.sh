#!/usr/bin/env bash
# Runs every benchmark of retrace and prints one table of what they measure beside the
# goals: the emulated stored run inside one process (bench/intro_bench), the tune rendered
# by the project's XM player and by libopenmpt (bench/music_bench), whole headless
# processes plain and traced (hyperfine), the window's start and its processor time on
# Xvfb (bench/window_bench.sh), and DOSBox playing RETRACE.EXE beside retrace
# (bench/dos_vs_emulated.sh). Progress goes to stderr, the table to stdout, in Markdown.
#   bench/speed_table.sh [BUILD_DIR] [--cpu N]      (default: build, the idlest CPU)
# What runs alone is pinned to one CPU, the idlest over half a second when it starts
# unless --cpu names one, and gives medians of many runs; the window and DOSBox scripts
# run as they are.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build=build
cpu=""
while [ $# -gt 0 ]; do
    case "$1" in
        --cpu) cpu=${2:?"--cpu needs a CPU number"}; shift 2 ;;
        -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) echo "$0: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
build=$(realpath "$build")
retrace=$build/host/retrace
intro_bench=$build/bench/intro_bench
music_bench=$build/bench/music_bench
for file in "$retrace" "$intro_bench" "$music_bench"; do
    [ -x "$file" ] || { echo "$0: no $file: build retrace and the benchmarks first" >&2; exit 2; }
done
for tool in hyperfine taskset; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
progress() { echo "bench: $*" >&2; }
export SDL_AUDIODRIVER=dummy

# The CPU with the most idle time over half a second, from /proc/stat.
idlest_cpu() {
    local before after
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 0.5
    after=$(grep '^cpu[0-9]' /proc/stat)
    paste <(echo "$before") <(echo "$after") | awk '{
        n = NF / 2; idle = ($(5 + n) + $(6 + n)) - ($5 + $6); total = 0
        for (i = 2; i <= n; ++i) total += $(i + n) - $i
        share = total > 0 ? idle / total : 0
        if (cpu == "" || share > best) { best = share; cpu = substr($1, 4) }
    } END { print cpu }'
}
# Each measure that runs alone goes to the CPU then idlest, unless --cpu named one.
chosen_cpu=$cpu
pin() {
    [ -n "$chosen_cpu" ] || cpu=$(idlest_cpu)
    pinned=(taskset -c "$cpu")
    cpus_used+=("$cpu")
}
cpus_used=()

# Median wall seconds of a command over many runs on the pinned CPU (its exit code
# aside), and its mean processor seconds, user and system together.
median_seconds() {  # runs, command...
    local runs=$1
    shift
    "${pinned[@]}" hyperfine -N -i --warmup 5 --runs "$runs" --style none \
        --export-csv "$work/hyperfine.csv" -- "$(printf '%q ' "$@")" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $4, $5 + $6 }' "$work/hyperfine.csv"
}

# 12345.6 as 12,346.
grouped() {
    awk -v v="$1" 'BEGIN {
        s = sprintf("%.0f", v); out = ""
        while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
        print s out
    }'
}
ms() { awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'; }
real_time_factor() {  # emulated seconds, wall seconds
    echo "$(grouped "$(awk -v e="$1" -v w="$2" 'BEGIN { print e / w }')")× real time"
}

# --- the emulated run inside one process ---
pin
progress "the emulated stored run in one process (bench/intro_bench, 9 repetitions, CPU $cpu)"
"${pinned[@]}" "$intro_bench" --benchmark_filter=WholeStoredIntro --benchmark_repetitions=9 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
    > "$work/intro_bench.csv"
read -r in_process_ms in_process_rate < <(awk -F, '/_median"/ { print $3, $11 }' "$work/intro_bench.csv")
in_process_row="$(awk -v m="$in_process_ms" 'BEGIN { printf "%.2f ms", m }') ($(grouped "$in_process_rate")× real time)"

# --- the tune rendered ---
pin
progress "the tune rendered by each player (bench/music_bench, 5 repetitions, CPU $cpu)"
"${pinned[@]}" "$music_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null > "$work/music_bench.csv"
music_rate() {  # benchmark name: music seconds per wall second, the median
    awk -F, -v name="\"$1/min_time:2.000_median\"" '$1 == name { print $NF }' "$work/music_bench.csv"
}
xm_rate=$(music_rate XmPlayerRendersTheTune)
openmpt_rate=$(music_rate LibopenmptRendersTheTune)

# --- whole headless processes ---
stored_run=("$retrace" --headless --press space@pass:420)
"${stored_run[@]}" --trace "$work/trace.jsonl" >/dev/null
emulated=$(grep '"event":"exit"' "$work/trace.jsonl" | sed 's/.*"time":\([0-9.]*\).*/\1/')
pin
progress "the whole headless process, plain and traced (hyperfine, 200 runs each, CPU $cpu)"
process_row() {  # wall seconds, processor seconds
    echo "$(ms "$1") ($(real_time_factor "$emulated" "$1")), $(ms "$2") of processor time"
}
read -r plain plain_cpu < <(median_seconds 200 "${stored_run[@]}")
read -r traced traced_cpu < <(median_seconds 200 "${stored_run[@]}" --trace "$work/trace.jsonl")
plain_row=$(process_row "$plain" "$plain_cpu")
traced_row=$(process_row "$traced" "$traced_cpu")

# --- the window ---
start_display() {
    local number
    for number in $(seq 91 199); do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then break; fi
    done
    Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    export DISPLAY=":$number"
}
stop_display() {
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

window_cpu_row="not measured: no Xvfb"
window_start_row=$window_cpu_row
window_rows=()
if command -v Xvfb >/dev/null && [ -x /usr/bin/time ]; then
    unset WAYLAND_DISPLAY
    start_display
    # The first refresh ends 13.1 ms after power-on; the run stops just after it is shown.
    first_refresh=("$retrace" --max-seconds 0.0135)
    code=0
    "${first_refresh[@]}" >/dev/null 2>"$work/window.err" || code=$?
    if [ "$code" -ne 3 ]; then
        window_cpu_row="not measured: the window did not open ($(head -1 "$work/window.err"))"
        window_start_row=$window_cpu_row
        stop_display
    else
        pin
        progress "the window's start to its first refresh on Xvfb (30 runs, CPU $cpu)"
        read -r start _ < <(median_seconds 30 "${first_refresh[@]}")
        peak_kb=0
        for _ in 1 2 3; do
            /usr/bin/time -f '%M' -o "$work/peak" "${first_refresh[@]}" >/dev/null 2>&1 || true
            kb=$(tail -1 "$work/peak")
            [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
        done
        stop_display
        window_start_row=$(awk -v s="$start" -v k="$peak_kb" 'BEGIN {
            printf "%.0f ms to the exit just after it, peak memory %.0f MB", s * 1000, k / 1024 }')

        progress "the window's processor time on Xvfb (bench/window_bench.sh, 20 emulated s a scaling)"
        "$here/window_bench.sh" "$retrace" > "$work/window_bench.txt" 2>&1 || true
        while IFS= read -r line; do
            value=$(echo "$line" | sed -n 's/.*: \([0-9.]*\) ms of processor time.*/\1/p')
            [ -n "$value" ] || continue
            # "nearest, 1280 x 960 window" as "1280 × 960 nearest"
            label=$(echo "${line%%:*}" | sed 's/^\(.*\), \([0-9]*\) x \([0-9]*\) window$/\2 × \3 \1/')
            window_rows+=("$label|$(awk -v v="$value" 'BEGIN { printf "%.3f", v / 1000 }')")
        done < "$work/window_bench.txt"
        window_cpu_row="not measured: bench/window_bench.sh gave no figure"
        for row in "${window_rows[@]}"; do
            [ "${row%%|*}" = "1280 × 960 sharp" ] && window_cpu_row=${row#*|}
        done
    fi
fi

# --- DOSBox beside retrace ---
progress "DOSBox playing RETRACE.EXE beside retrace (bench/dos_vs_emulated.sh)"
dos_rows=()
"$here/dos_vs_emulated.sh" "$build" > "$work/dos_vs_emulated.txt" 2>&1 || true
while IFS= read -r line; do
    case "$line" in
        *"emulated s: "*) dos_rows+=("$(echo "${line:0:34}" | sed 's/ *$//')|${line##*: }") ;;
    esac
done < "$work/dos_vs_emulated.txt"
dosbox_max=""
for row in "${dos_rows[@]}"; do
    [ "${row%%|*}" = "DOSBox 0.74, cycles=max" ] && dosbox_max=${row#*|}
done

# --- the table ---
echo "| measure | now | goal |"
echo "|---|---|---|"
echo "| emulated stored run, in-process | $in_process_row | ≤ 1.0 ms (≥ 10,000× real time) |"
echo "| the tune rendered by the XM player (audio::XmPlayer) | $(grouped "$xm_rate")× real time | libopenmpt's: $(grouped "$openmpt_rate")× |"
echo "| whole headless process, stored run | $plain_row | ≤ 5 ms (≥ 2,000× real time) |"
echo "| traced stored run, whole process | $traced_row | ≤ 12 ms |"
echo "| window, 1280 × 960 sharp, CPU s per emulated s, under Xvfb | $window_cpu_row | ≤ 0.05 |"
echo "| window start to first refresh shown | $window_start_row | ≤ 60 ms, peak memory ≤ 40 MB |"
for row in "${window_rows[@]}"; do
    [ "${row%%|*}" = "1280 × 960 sharp" ] && continue
    echo "| window, ${row%%|*}, CPU s per emulated s, under Xvfb | ${row#*|} | |"
done
for row in "${dos_rows[@]}"; do
    goal=""
    if [ "${row%%|*}" = "retrace, in its window" ] && [ -n "$dosbox_max" ]; then
        goal=$(awk -v d="$dosbox_max" 'BEGIN { printf "≤ %.3f, a twentieth of DOSBox at cycles=max", d / 20 }')
    fi
    echo "| ${row%%|*}, CPU s per emulated s | ${row#*|} | $goal |"
done
if [ ${#dos_rows[@]} -eq 0 ]; then
    echo "| DOSBox beside retrace | not measured: $(head -1 "$work/dos_vs_emulated.txt") | |"
fi
echo
echo "CPUs $(echo "${cpus_used[*]}" | tr ' ' ','): medians of 9 repetitions in one process (5 of the music), of 200 headless processes"
echo "and of 30 window starts; the window's processor time and DOSBox beside retrace are one run each."
