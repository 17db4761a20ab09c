#!/usr/bin/env bash
# Plays a DOS program in DOSBox under its own X server and types keys into it, as a
# person at the keyboard would.
#   run_in_dosbox.sh [--conf FILE]... [--capture WAV] [--space-at S] EXE DRIVE_FOLDER [MENU_KEY]
#   run_in_dosbox.sh --no-keys EXE DRIVE_FOLDER
# The program goes to DRIVE_FOLDER/TEST/ and is started from C:\ as C:\TEST\<name>,
# so it finds its own folder from its path. The keys, in seconds after the DOSBox
# window appears, with S = 8 unless --space-at says otherwise:
#   1.5      MENU_KEY, when given                 the answer to the sound menu
#   2.0      a b c Return Escape Ctrl+C Up F1 1  during the reveal: thrown away
#   S        Space, held 0.3 s                    after the reveal: ends the intro
#   S + 0.8  x y z Return                         during the fade-out
#   S + 3.3  q Return Tab                         during the exit hold (or scroll-in)
# and Space again every 4 s from S + 7 on, while RESULT.TXT is not complete: it ends
# an exit hold that waits for Space, or the intro when the first press came too
# early. RESULT.TXT is the test build's last file, complete once its last line "end"
# is there; it is awaited for up to 90 s after S, as a loaded machine slows DOSBox. DOSBox's settings are dosbox.conf beside this script, with each --conf laid
# over it in turn (a sound card, other cycles); at cycles=max its emulated time is wall
# time. --capture records what DOSBox plays, from the window's appearance until
# RESULT.TXT is complete, with its own wave capture (Ctrl+F6) into WAV, by DOSBox's
# emulated clock; the WAV is taken once DOSBox has closed it.
# Exit code 0 when RESULT.TXT was written whole (and the capture, when asked for), 1
# when not, saying what is missing; 77 when a tool is missing. With --no-keys nothing is typed and RESULT.TXT is not
# awaited: exit code 0 once DOSBox has closed after the program, 1 when it has not
# within 30 s.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    for tool in dosbox xvfb-run xdotool xauth; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 77; }
    done
    # A server that loses its display number to another started at the same moment
    # leaves DOSBox without a display: code 75 from inside, and a fresh server.
    for attempt in 1 2 3; do
        code=0
        xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@" || code=$?
        [ "$code" -eq 75 ] || exit "$code"
        echo "$0: no X display for DOSBox (attempt $attempt of 3)" >&2
        sleep 1
    done
    exit 1
fi
shift
usage="usage: $0 [--conf FILE]... [--capture WAV] [--space-at S] EXE DRIVE_FOLDER [MENU_KEY]"
typed_keys=true
confs=(-conf "$(dirname "$0")/dosbox.conf")
capture=""
space_ms=8000
while [ $# -gt 0 ]; do
    case $1 in
        --no-keys) typed_keys=false; shift ;;
        --conf) confs+=(-conf "$2"); shift 2 ;;
        --capture) capture=$2; shift 2 ;;
        --space-at) space_ms=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000 }'); shift 2 ;;
        --*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
if $typed_keys; then
    [ $# -eq 2 ] || [ $# -eq 3 ] || { echo "$usage" >&2; exit 2; }
else
    [ $# -eq 2 ] || { echo "usage: $0 --no-keys EXE DRIVE_FOLDER" >&2; exit 2; }
fi
exe=$1
drive=$2
menu_key=${3:-}
name=$(basename "$exe")
mkdir -p "$drive/TEST"
cp "$exe" "$drive/TEST/$name"
rm -f "$drive/TEST/"{TRACE.TXT,TIMING.TXT,HOLD.BIN,EXIT.BIN,DRIVER.BIN,RESULT.TXT}
captures=$drive/../captures
if [ -n "$capture" ]; then
    rm -rf "$captures" "$capture"
    mkdir -p "$captures"
    # Without a sound device DOSBox mixes by its emulated clock alone, which the capture
    # then keeps; with one it paces the mixer by the device's.
    printf '[dosbox]\ncaptures=%s\n[mixer]\nnosound=true\n' "$captures" > "$drive/../capture.conf"
    confs+=(-conf "$drive/../capture.conf")
fi

# DOSBox keeps its own settings under HOME; a CI run may have none set.
export HOME=${HOME:-$drive/..}

# The X server answers before DOSBox opens its window: one that is still coming up, or
# that lost its display number to another server started at the same moment, would end
# DOSBox at once with "Couldn't open X11 display".
for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "$0: the X server at $DISPLAY does not answer" >&2; exit 75; }
# X11 alone: without a display SDL would fall back to drawing in the terminal.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy dosbox "${confs[@]}" -noconsole \
    -c "mount c \"$drive\"" -c "c:" -c "C:\\TEST\\${name%.*}" -c "exit" \
    > "$drive/../dosbox.log" 2>&1 &
dosbox=$!
trap 'kill $dosbox 2>/dev/null || true' EXIT
no_display() { grep -q "Can't init SDL" "$drive/../dosbox.log"; }
closed() {  # waits up to the given number of 0.2 s steps for DOSBox to close
    for _ in $(seq "$1"); do
        kill -0 $dosbox 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

if ! $typed_keys; then
    closed 150 || { echo "$0: DOSBox did not close after $name" >&2; exit 1; }
    no_display && exit 75
    if grep -q "Exit to error" "$drive/../dosbox.log"; then
        echo "$0: DOSBox failed: $(grep "Exit to error" "$drive/../dosbox.log")" >&2
        exit 1
    fi
    exit 0
fi

window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class dosbox 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    if ! kill -0 $dosbox 2>/dev/null; then
        no_display && exit 75
        echo "$0: DOSBox ended without opening a window: $(tail -3 "$drive/../dosbox.log")" >&2
        exit 1
    fi
    sleep 0.2
done
[ -n "$window" ] || { echo "$0: DOSBox opened no window within 60 s" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
start_ms=$(date +%s%3N)

elapsed_ms() { echo $(( $(date +%s%3N) - start_ms )); }
at() {  # waits until the given number of milliseconds after start
    local wait=$(( $1 - $(elapsed_ms) ))
    if [ "$wait" -gt 0 ]; then sleep "$(( wait / 1000 )).$(printf %03d $(( wait % 1000 )))"; fi
}
press_space() {
    xdotool keydown space
    sleep 0.3
    xdotool keyup space
}
# DOSBox writes a file out as DOS closes it: the last line appears with the rest.
ended() { grep -q $'^end\r$' "$drive/TEST/RESULT.TXT" 2>/dev/null; }

# The mapper takes its keys once the window has settled.
# DOSBox opens the WAV as its capture starts; Ctrl+F6 is pressed again when none has
# appeared after 3 s, as a loaded machine may bring the mapper up late.
if [ -n "$capture" ]; then
    at 500
    for _ in 1 2 3; do
        xdotool key ctrl+F6
        for _ in $(seq 15); do
            ls "$captures"/*.wav >/dev/null 2>&1 && break 2
            sleep 0.2
        done
    done
    ls "$captures"/*.wav >/dev/null 2>&1 || { echo "$0: DOSBox did not start its wave capture" >&2; exit 1; }
fi
if [ -n "$menu_key" ]; then at 1500; xdotool key "$menu_key"; fi
at 2000; xdotool key --delay 60 a b c Return Escape ctrl+c Up F1 1
at "$space_ms"; press_space
at $(( space_ms + 800 )); xdotool key --delay 60 x y z Return
at $(( space_ms + 3300 )); xdotool key --delay 60 q Return Tab
next_space_ms=$(( space_ms + 7000 ))
until ended; do
    if [ "$(elapsed_ms)" -ge $(( space_ms + 90000 )) ]; then
        if [ -f "$drive/TEST/RESULT.TXT" ]; then
            echo "$0: $name's RESULT.TXT has no last line 'end' $(( space_ms / 1000 + 90 )) s after the window appeared" >&2
        else
            echo "$0: $name wrote no RESULT.TXT $(( space_ms / 1000 + 90 )) s after the window appeared" >&2
        fi
        exit 1
    fi
    if [ "$(elapsed_ms)" -ge "$next_space_ms" ]; then
        press_space
        next_space_ms=$(( next_space_ms + 4000 ))
    fi
    sleep 0.2
done
if [ -n "$capture" ]; then
    # DOSBox writes the WAV's header, with its lengths, as it stops capturing; a DOSBox
    # that closes first stops it too.
    xdotool key ctrl+F6
    for _ in $(seq 150); do
        grep -q "Stopped capturing wave" "$drive/../dosbox.log" && break
        kill -0 $dosbox 2>/dev/null || break
        sleep 0.2
    done
    grep -q "Stopped capturing wave" "$drive/../dosbox.log" || ! kill -0 $dosbox 2>/dev/null || {
        echo "$0: DOSBox did not stop its wave capture within 30 s" >&2; exit 1; }
    wav=$(ls "$captures"/*.wav 2>/dev/null | head -1 || true)
    [ -n "$wav" ] || { echo "$0: DOSBox captured no sound" >&2; exit 1; }
    mv "$wav" "$capture"
fi
# DOS runs the "exit" that follows the program, and DOSBox closes.
closed 50 || true
exit 0
