#!/usr/bin/env bash
# The window on a virtual X display of its own: scripted runs paused at named moments,
# captured and compared pixel for pixel with the pictures of a headless run; F12's
# screenshot; Space typed on the X keyboard reaching the intro; closing; the messages
# for no display and a bad font.
#   window_run_test.sh RETRACE WINDOW_CAPTURE_CHECK
set -uo pipefail

retrace=$(realpath "$1")
check=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
# In the sanitizer build: what system libraries keep to the end is not the program's;
# their frames have no frame pointers, so leaks are traced the slow way to find them.
export LSAN_OPTIONS="suppressions=$here/system_library_leaks.supp:print_suppressions=0:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
xvfb_pid=""
window_pid=""
failures=0

cleanup() {
    [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

# Waits up to $2 seconds for a line matching $3 in file $1, while the window runs.
wait_for_line() {
    local file=$1 seconds=$2 pattern=$3
    for _ in $(seq 1 $((seconds * 10))); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return 0
        [ -n "$window_pid" ] && ! kill -0 "$window_pid" 2>/dev/null && break
        sleep 0.1
    done
    grep -q -- "$pattern" "$file" 2>/dev/null
}

# Starts the window in $work with the given options; its output goes to $work/window.out.
start_window() {
    : >"$work/window.out"
    (cd "$work" && exec "$retrace" "$@" >"$work/window.out" 2>&1) &
    window_pid=$!
}

# Closes the window as the desktop would (SDL turns SIGTERM into a quit) and checks
# that the program ends at once with code 0.
close_window() {
    local what=$1
    kill -TERM "$window_pid" 2>/dev/null
    local waited=0
    while kill -0 "$window_pid" 2>/dev/null && [ $waited -lt 30 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$window_pid" 2>/dev/null; then
        fail "$what: still running 3 s after the window was closed"
        kill -KILL "$window_pid"
    fi
    wait "$window_pid"
    local code=$?
    window_pid=""
    [ $code -eq 0 ] && pass "$what: closing ends with code 0" ||
        fail "$what: closing gave exit code $code: $(tail -c 3000 "$work/window.out")"
}

window_id() { xdotool search --name '^retrace$' | head -1; }

# --- No display at all.
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$retrace" 2>&1 >/dev/null)
code=$?
lines=$(printf '%s\n' "$message" | wc -l)
if [ $code -eq 2 ] && [ "$lines" -eq 1 ] && [[ "$message" == *"--headless"* ]]; then
    pass "no display: one line pointing to --headless, exit code 2"
else
    fail "no display: exit code $code, $lines lines: $message"
fi

# --- A display of our own.
for number in $(seq 91 199); do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then break; fi
done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
export DISPLAY=":$number"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# --- Pictures of the same moments from a headless run.
"$retrace" --headless --press space@pass:420 --dump "$work/reference" --dump-at pass:300,pass:450,exit-hold >/dev/null ||
    fail "headless reference run"

# --- Paused in mode 13h: the window against the picture, F12 against the picture.
start_window --scaling nearest --integer-scale --square-pixels --press space@pass:420 --pause-at pass:300 \
    --trace "$work/window.jsonl"
if wait_for_line "$work/window.out" 60 "paused at pass:300"; then
    sleep 0.3
    wid=$(window_id)
    import -window "$wid" "$work/pass-300-window.png"
    if "$check" "$work/pass-300-window.png" "$work/reference/pass-300.png" --square-pixels; then
        pass "pass 300 in the window is the headless picture, pixel for pixel"
    else
        fail "pass 300 in the window differs from the headless picture"
    fi
    xdotool mousemove --window "$wid" 100 100 key F12
    if wait_for_line "$work/window.out" 10 "screenshot written to"; then
        shot=$(sed -n 's/.*screenshot written to //p' "$work/window.out" | head -1)
        cmp -s "$shot" "$work/reference/pass-300.png" && pass "F12 writes the headless picture of the moment" ||
            fail "F12's screenshot $shot differs from the headless picture"
    else
        fail "F12 wrote no screenshot: $(cat "$work/window.out")"
    fi
    close_window "paused at pass 300"
    passes=$(grep -c '"pass"' "$work/window.jsonl" || true)
    [ "$passes" -eq 300 ] && pass "the window's trace has the 300 passes" || fail "the window's trace has $passes passes"
else
    fail "the window never paused at pass 300: $(cat "$work/window.out")"
    close_window "pass 300"
fi

# --- Sharp scaling, as the processor draws it into the window, resized while it plays
# --- (to 1280 x 1000: each pixel 4 across, 4.8 down, bars above and below) and paused in
# --- the fade-out, after rows redrawn where they changed and palettes changed: the
# --- plain form of the scaling of the headless picture, pixel for pixel.
start_window --press space@pass:420 --pause-at pass:450
for _ in $(seq 1 100); do wid=$(window_id); [ -n "$wid" ] && break; sleep 0.1; done
if [ -n "$wid" ]; then
    sleep 1
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 1280 1000
fi
if wait_for_line "$work/window.out" 60 "paused at pass:450"; then
    sleep 0.3
    import -window "$(window_id)" "$work/pass-450-window.png"
    if "$check" "$work/pass-450-window.png" "$work/reference/pass-450.png" --sharp; then
        pass "sharp scaling at pass 450 after a resize is the plain scaling of the headless picture"
    else
        fail "sharp scaling at pass 450 differs from the plain scaling of the headless picture"
    fi
else
    fail "the window never paused at pass 450: $(cat "$work/window.out")"
fi
close_window "paused at pass 450"

# --- The exit screen in the 4:3 shape at whole-number scale (720 x 400 text at 1 x 1).
start_window --scaling nearest --integer-scale --press space@pass:420 --pause-at exit-hold
if wait_for_line "$work/window.out" 60 "paused at exit-hold"; then
    sleep 0.3
    import -window "$(window_id)" "$work/exit-hold-window.png"
    if "$check" "$work/exit-hold-window.png" "$work/reference/exit-hold.png"; then
        pass "the exit screen in the window is the headless picture, pixel for pixel"
    else
        fail "the exit screen in the window differs from the headless picture"
    fi
else
    fail "the window never paused at the exit hold: $(cat "$work/window.out")"
fi
close_window "paused at the exit hold"

# --- Space typed on the X keyboard reaches the intro: the fade-out and the exit
# --- screen follow. Typed again and again, since the intro looks for it only after
# --- the reveal.
start_window --pause-at exit-hold
for _ in $(seq 1 160); do
    grep -q "paused at exit-hold" "$work/window.out" && break
    wid=$(window_id)
    [ -n "$wid" ] && xdotool mousemove --window "$wid" 100 100 key space
    sleep 0.25
done
if wait_for_line "$work/window.out" 1 "paused at exit-hold"; then
    pass "Space typed in the window reaches the intro"
else
    fail "Space typed in the window never ended the intro: $(cat "$work/window.out")"
fi
close_window "after typed keys"

# --- Closing while it plays.
start_window
sleep 1.5
close_window "playing"

# --- Fonts the text screen cannot use.
printf 'not a font' >"$work/plain.txt"
for font in "$work/missing.psf" "$work/plain.txt"; do
    message=$("$retrace" --font "$font" 2>&1 >/dev/null)
    code=$?
    if [ $code -eq 2 ] && [[ "$message" == *"$font"* ]] && [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ]; then
        pass "--font $(basename "$font"): one line naming the file, exit code 2"
    else
        fail "--font $(basename "$font"): exit code $code: $message"
    fi
done

echo "$failures failed"
[ $failures -eq 0 ]
