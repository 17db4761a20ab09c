#!/usr/bin/env bash
# Records the stored run (Space pressed at pass 420, 10.76 emulated seconds) at the
# default size (1280 x 960; 1600 x 1200 lossless) into each format, and prints for each
# the wall time, the speed against real time, the processor time and the file's size. The emulated run
# takes milliseconds; the rest is painting and encoding.
#   bench/record_bench.sh [RETRACE] [-- more retrace record options]
set -euo pipefail

retrace=$(realpath "${1:-build/host/retrace}")
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift
extra=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

seconds=10.76
printf '%-26s %8s %10s %12s %10s\n' "format" "wall" "speed" "processor" "size"
for case in "mp4:H.264 + AAC" "webm:VP9 + Opus" "mkv --lossless:H.264 RGB + FLAC" "gif:GIF"; do
    spec=${case%%:*} label=${case#*:}
    extension=${spec%% *} options=()
    [ "$spec" != "$extension" ] && options=(${spec#* })
    file="$out/intro.$extension"
    TIMEFORMAT='%R %U %S'
    times=$( { time "$retrace" record "$file" "${options[@]}" --press space@pass:420 --quiet \
                 "${extra[@]}" >/dev/null; } 2>&1 )
    read -r wall user system <<<"$times"
    size=$(stat -c %s "$file")
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$system" -v t="$seconds" -v b="$size" \
        'BEGIN { printf "%-26s %7.2fs %9.1fx %11.2fs %8.1f MB\n", l, w, t / w, u + s, b / 1e6 }'
done
