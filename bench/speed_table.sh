#!/usr/bin/env bash
# Runs every benchmark of retrace and prints one table of what they measure beside an
# anchor measured in the same run, their ratio and the goal: the emulated stored run
# inside one process beside a memcpy of the bytes it writes (bench/intro_bench, the
# bytes counted by bench/run_writes); the tune rendered by the project's XM player
# beside libopenmpt (bench/music_bench); the whole headless process and `retrace --version` beside a C program that copies the same
# bytes (bench/copy_process), the traced run beside the plain one (hyperfine); the peak
# memory of four emulated hours beside one minute; the H.264 recording beside the
# ffmpeg command line encoding the same frames; the window's start and its processor
# time on Xvfb (bench/window_bench.sh), and DOSBox playing RETRACE.EXE beside retrace
# (bench/dos_vs_emulated.sh). Progress goes to stderr, the table to stdout, in Markdown.
#   bench/speed_table.sh [BUILD_DIR] [--cpu N]      (default: build, the idlest CPU)
# What runs alone is pinned to one CPU, the idlest over half a second when it starts
# unless --cpu names one; a measure and its anchor run in turn, round after round, and
# give medians of many runs; the recorder, the window and DOSBox run as they are.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build=build
cpu=""
while [ $# -gt 0 ]; do
    case "$1" in
        --cpu) cpu=${2:?"--cpu needs a CPU number"}; shift 2 ;;
        -h|--help) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) echo "$0: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
build=$(realpath "$build")
retrace=$build/host/retrace
intro_bench=$build/bench/intro_bench
music_bench=$build/bench/music_bench
copy_process=$build/bench/copy_process
run_writes=$build/bench/run_writes
for file in "$retrace" "$intro_bench" "$music_bench" "$copy_process" "$run_writes"; do
    [ -x "$file" ] || { echo "$0: no $file: build retrace and the benchmarks first" >&2; exit 2; }
done
for tool in hyperfine taskset jq /usr/bin/time; do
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

# Several commands in turn, round after round on the pinned CPU, so that a change in
# the machine's load falls on all of them alike: for each, in the order given, one line
# of the median of its rounds' median wall seconds and of their processor seconds.
interleaved_medians() {  # rounds, runs a round, commands (each one quoted word)...
    local rounds=$1 runs=$2
    shift 2
    : > "$work/rounds.csv"
    for _ in $(seq "$rounds"); do
        "${pinned[@]}" hyperfine -N -i --warmup 3 --runs "$runs" --style none \
            --export-csv "$work/round.csv" -- "$@" >/dev/null 2>&1
        awk -F, 'NR > 1 { print NR - 1, $4, $5 + $6 }' "$work/round.csv" >> "$work/rounds.csv"
    done
    local index
    for index in $(seq $#); do
        awk -v i="$index" '$1 == i { print $2, $3 }' "$work/rounds.csv" | sort -n | awk '
            { wall[NR] = $1; processor[NR] = $2 }
            END { m = int((NR + 1) / 2); print wall[m], processor[m] }'
    done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }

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

# --- the emulated run inside one process, beside a memcpy of what it writes ---
pin
progress "the emulated stored run in one process beside a memcpy of its writes (bench/intro_bench, 9 repetitions, CPU $cpu)"
"${pinned[@]}" "$intro_bench" --run-writes="$("$run_writes")" \
    --benchmark_filter='WholeStoredIntro|MemcpyOfTheRunsWrites' \
    --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null \
    > "$work/intro_bench.json"
median_of_bench() {  # benchmark name, counter: its median time in ms and the counter
    jq -r --arg name "$1/min_time:2.000" --arg counter "$2" '.benchmarks[]
        | select(.run_name == $name and .aggregate_name == "median")
        | "\(.real_time) \(.[$counter])"' "$work/intro_bench.json"
}
read -r in_process_ms in_process_rate < <(median_of_bench WholeStoredIntro emulated_s_per_wall_s)
read -r memcpy_ms written < <(median_of_bench MemcpyOfTheRunsWrites bytes_written)
in_process_row="$(awk -v m="$in_process_ms" 'BEGIN { printf "%.3f ms", m }') ($(grouped "$in_process_rate")× real time)"
memcpy_row="memcpy of the $(awk -v b="$written" 'BEGIN { printf "%.1f MB", b / 1e6 }') it writes: $(awk -v m="$memcpy_ms" 'BEGIN { printf "%.3f ms", m }')"

# --- the tune rendered ---
pin
progress "the tune rendered by each player (bench/music_bench, 5 repetitions, CPU $cpu)"
"${pinned[@]}" "$music_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null > "$work/music_bench.csv"
music_rate() {  # benchmark name: music seconds per wall second, the median
    awk -F, -v name="\"$1/min_time:2.000_median\"" '$1 == name { print $NF }' "$work/music_bench.csv"
}
xm_rate=$(music_rate XmPlayerRendersTheTune)
openmpt_rate=$(music_rate LibopenmptRendersTheTune)
# Ten seconds of music, in milliseconds.
ten_seconds() { awk -v r="$1" 'BEGIN { printf "%.1f ms", 10000 / r }'; }

# --- whole headless processes, beside a C program copying what the run writes ---
stored_run=("$retrace" --headless --press space@pass:420)
"${stored_run[@]}" --trace "$work/trace.jsonl" >/dev/null
emulated=$(grep '"event":"exit"' "$work/trace.jsonl" | sed 's/.*"time":\([0-9.]*\).*/\1/')
pin
progress "whole processes: the stored run plain and traced, --version, the C copy, /bin/true (hyperfine, 10 rounds of 20 runs each, CPU $cpu)"
plain_command="$(printf '%q ' "${stored_run[@]}")"
{
    read -r plain plain_cpu
    read -r traced traced_cpu
    read -r version _
    read -r copy copy_cpu
    read -r true_process _
} < <(interleaved_medians 10 20 "$plain_command" "$plain_command--trace $(printf '%q' "$work/trace.jsonl")" \
        "$(printf '%q' "$retrace") --version" "$(printf '%q' "$copy_process") $written" /bin/true)
process_row() {  # wall seconds, processor seconds
    echo "$(ms "$1") ($(real_time_factor "$emulated" "$1")), $(ms "$2") of processor time"
}
plain_row=$(process_row "$plain" "$plain_cpu")
traced_row=$(process_row "$traced" "$traced_cpu")
copy_row="a C program copying the same bytes: $(ms "$copy") ($(ms "$copy_cpu") of processor time); /bin/true $(ms "$true_process")"

# --- peak memory over hours ---
progress "peak memory of the headless run, 1 emulated minute and 4 emulated hours (3 runs each)"
peak_kb() {  # emulated seconds: the largest peak of three runs
    local most=0 kb
    for _ in 1 2 3; do
        /usr/bin/time -f '%M' -o "$work/peak" "$retrace" --headless --max-seconds "$1" \
            >/dev/null 2>&1 || true
        kb=$(tail -1 "$work/peak")
        [ "$kb" -gt "$most" ] && most=$kb
    done
    echo "$most"
}
minute_kb=$(peak_kb 60)
hours_kb=$(peak_kb 14400)
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }

# --- the recorder, beside the ffmpeg command line encoding the same frames ---
record_row="not measured: no ffmpeg command"
record_anchor_row="" record_ratio_row=""
if command -v ffmpeg >/dev/null; then
    progress "the H.264 recording beside ffmpeg encoding the same frames (5 rounds each)"
    # The frames at the recording's own size (1280 x 960 by default; lossless ones are
    # 1600 x 1200 unless told), painted losslessly (nearest: a lossless recording
    # blends nothing), then raw in memory for ffmpeg.
    frames=$(mktemp -d /dev/shm/retrace-bench.XXXXXX)
    record=("$retrace" record "$frames/retrace.mp4" --press space@pass:420 --quiet)
    "${record[@]}" >/dev/null
    read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
        -of csv=p=0 "$frames/retrace.mp4" | tr , ' ')
    "$retrace" record "$frames/lossless.mkv" --lossless --size "${width}x$height" --scaling nearest \
        --press space@pass:420 --quiet >/dev/null
    ffmpeg -hide_banner -loglevel error -i "$frames/lossless.mkv" \
        -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -f rawvideo "$frames/frames.yuv"
    # The recorder's settings (host/record/video_encoder.cpp): x264's fastest preset at
    # CRF 18, at most 8 threads, BT.709 video levels.
    threads=$(( $(nproc) < 8 ? $(nproc) : 8 ))
    encode=(ffmpeg -hide_banner -loglevel error -f rawvideo -pix_fmt yuv420p -s "${width}x$height"
            -framerate 70.086 -i "$frames/frames.yuv" -c:v libx264 -preset ultrafast -crf 18
            -threads "$threads" -color_primaries bt709 -color_trc bt709 -colorspace bt709
            -color_range tv -y "$frames/ffmpeg.mp4")
    timed() {  # command...: wall and processor seconds
        /usr/bin/time -f '%e %U %S' -o "$work/timed" "$@" >/dev/null 2>&1
        awk '{ print $1, $2 + $3 }' "$work/timed"
    }
    : > "$work/record_rounds"
    for _ in 1 2 3 4 5; do
        echo "record $(timed "${record[@]}")" >> "$work/record_rounds"
        echo "ffmpeg $(timed "${encode[@]}")" >> "$work/record_rounds"
    done
    rm -rf "$frames"
    median_of() {  # name, column (2 wall, 3 processor)
        awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/record_rounds" | sort -n | sed -n 3p
    }
    record_wall=$(median_of record 2) record_cpu=$(median_of record 3)
    ffmpeg_wall=$(median_of ffmpeg 2) ffmpeg_cpu=$(median_of ffmpeg 3)
    record_row="$record_wall s wall, $record_cpu s of processor time"
    record_anchor_row="ffmpeg encoding the same raw frames alike: $ffmpeg_wall s, $ffmpeg_cpu s"
    record_ratio_row="$(ratio "$record_wall" "$ffmpeg_wall") wall, $(ratio "$record_cpu" "$ffmpeg_cpu") processor"
fi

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
echo "| measure | now | anchor | ratio | goal |"
echo "|---|---|---|---|---|"
echo "| emulated stored run, in-process | $in_process_row | $memcpy_row | $(ratio "$in_process_ms" "$memcpy_ms") | ≤ 2× |"
echo "| whole headless process, stored run | $plain_row | $copy_row | $(ratio "$plain" "$copy") | ≤ 1.5× |"
echo "| \`retrace --version\` | $(ms "$version") | the same C program | $(ratio "$version" "$copy") | ≤ 1.2× |"
echo "| traced stored run, whole process | $traced_row | the plain run | $(ratio "$traced" "$plain") | ≤ 1.3× |"
echo "| \`record intro.mp4\`, 1280 × 960 H.264 | $record_row | $record_anchor_row | $record_ratio_row | ≤ 1.05× both |"
echo "| 10 s of the tune, the XM player (audio::XmPlayer) | $(ten_seconds "$xm_rate") ($(grouped "$xm_rate")× real time) | libopenmpt, its default 8-tap filter: $(ten_seconds "$openmpt_rate") | $(ratio "$openmpt_rate" "$xm_rate") | ≤ 1.0× |"
echo "| peak memory, headless, 4 emulated hours | $(mb "$hours_kb") | 1 emulated minute: $(mb "$minute_kb") | $(ratio "$hours_kb" "$minute_kb") | ≤ 1.1× |"
echo "| window, 1280 × 960 sharp, CPU s per emulated s, under Xvfb | $window_cpu_row | | | ≤ 0.05 |"
echo "| window start to first refresh shown | $window_start_row | | | ≤ 60 ms, peak memory ≤ 40 MB |"
for row in "${window_rows[@]}"; do
    [ "${row%%|*}" = "1280 × 960 sharp" ] && continue
    echo "| window, ${row%%|*}, CPU s per emulated s, under Xvfb | ${row#*|} | | | |"
done
for row in "${dos_rows[@]}"; do
    goal=""
    if [ "${row%%|*}" = "retrace, in its window" ] && [ -n "$dosbox_max" ]; then
        goal=$(awk -v d="$dosbox_max" 'BEGIN { printf "≤ %.3f, a twentieth of DOSBox at cycles=max", d / 20 }')
    fi
    echo "| ${row%%|*}, CPU s per emulated s | ${row#*|} | | | $goal |"
done
if [ ${#dos_rows[@]} -eq 0 ]; then
    echo "| DOSBox beside retrace | not measured: $(head -1 "$work/dos_vs_emulated.txt") | | | |"
fi
echo
echo "CPUs $(echo "${cpus_used[*]}" | tr ' ' ','): medians of 9 repetitions in one process (5 of the music), of 10 rounds"
echo "of 20 processes, of 5 recordings and of 30 window starts; the window's processor time and DOSBox beside"
echo "retrace are one run each. Load average when the table was made: $(cut -d' ' -f1-3 /proc/loadavg)."
