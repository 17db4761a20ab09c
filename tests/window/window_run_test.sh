#!/usr/bin/env bash
# The window on a virtual X display of its own: scripted runs paused at named moments,
# captured and compared pixel for pixel with the pictures of a headless run; F12's
# screenshot; Space typed on the X keyboard reaching the intro; closing; signals, the X
# connection killed and the window destroyed, each with its outputs finished; the
# messages for no display and a bad font.
#   window_run_test.sh RETRACE WINDOW_CAPTURE_CHECK WINDOW_CLOSE
set -uo pipefail

retrace=$(realpath "$1")
check=$(realpath "$2")
close_request=$(realpath "$3")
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

# The title is "retrace", or "retrace: paused" and the like.
window_id() { xdotool search --name '^retrace(: [a-z]+)?$' | head -1; }
window_title() { xdotool getwindowname "$(window_id)" 2>/dev/null; }

# Waits up to 60 s for the window to open, then lets it play for $1 seconds.
wait_for_window() {
    for _ in $(seq 1 600); do
        [ -n "$(window_id)" ] && break
        sleep 0.1
    done
    sleep "$1"
}

# Waits up to 3 s for the window's program to end and gives its exit code.
window_exit_code() {
    local what=$1 waited=0
    while kill -0 "$window_pid" 2>/dev/null && [ $waited -lt 30 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$window_pid" 2>/dev/null; then
        fail "$what: still running 3 s later" >&2
        kill -KILL "$window_pid"
    fi
    wait "$window_pid"
    local code=$?
    window_pid=""
    return $code
}

# Closes the window as the desktop would (WM_DELETE_WINDOW, which SDL turns into a
# quit) and checks that the program ends at once with code 0.
close_window() {
    local what=$1
    wait_for_window 0
    "$close_request" "$(window_id)"
    window_exit_code "$what"
    local code=$?
    [ $code -eq 0 ] && pass "$what: closing ends with code 0" ||
        fail "$what: closing gave exit code $code: $(tail -c 3000 "$work/window.out")"
}

# A trace that ends at a whole line, every line an object; a WAV whose header says the
# data it holds; no temporary file left beside them.
outputs_whole() {
    local what=$1 trace=$2 wav=${3:-}
    if [ -s "$trace" ] && [ "$(tail -c 1 "$trace" | od -An -c | tr -d ' ')" = '\n' ] &&
        ! grep -qv '^{.*}$' "$trace"; then
        pass "$what: the trace ends at a whole line"
    else
        fail "$what: the trace is cut: $(tail -c 200 "$trace" 2>&1)"
    fi
    if [ -n "$wav" ]; then
        local size riff data
        size=$(stat -c %s "$wav" 2>/dev/null || echo 0)
        riff=$(od -An -tu4 -j4 -N4 "$wav" 2>/dev/null | tr -d ' ')
        data=$(od -An -tu4 -j40 -N4 "$wav" 2>/dev/null | tr -d ' ')
        if [ "$size" -gt 44 ] && [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ]; then
            pass "$what: the WAV's header says its $data bytes of data"
        else
            fail "$what: the WAV of $size bytes says RIFF $riff, data $data"
        fi
    fi
    if ls "$work" | grep -q '\.partial-'; then fail "$what: temporary files left: $(ls "$work")"; fi
}

# The run's end in one line with the exit code expected.
ended_with() {
    local what=$1 code=$2 expected=$3 pattern=$4
    local said
    said=$(grep -v "paused at" "$work/window.out")
    if [ "$code" -eq "$expected" ] && [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] &&
        [[ "$said" == *"$pattern"* ]]; then
        pass "$what: one line, exit code $expected"
    else
        fail "$what: exit code $code (not $expected): $said"
    fi
}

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
# A free number, and a server that is ours: one started by another run at the same
# moment takes the number and ours ends, so the next number is tried.
for number in $(seq 91 199); do
    if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then continue; fi
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
        sleep 0.1
    done
    sleep 0.2
    kill -0 "$xvfb_pid" 2>/dev/null && break
done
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

# --- Full screen on a server without a window manager: the window covers the display,
# --- and the picture stands where the sharp scaling of the whole display puts it; out of
# --- full screen again (F11), the window is back at its own size with the picture in it.
start_window --fullscreen --press space@pass:420 --pause-at pass:450
if wait_for_line "$work/window.out" 60 "paused at pass:450"; then
    sleep 0.3
    import -window root "$work/fullscreen.png"
    if "$check" "$work/fullscreen.png" "$work/reference/pass-450.png" --sharp; then
        pass "full screen without a window manager shows the whole picture on the display"
    else
        fail "full screen without a window manager: the display is not the sharp scaling of the picture"
    fi
    xdotool mousemove 640 512 key F11
    sleep 1
    import -window "$(window_id)" "$work/windowed-again.png"
    size=$(identify -format '%wx%h' "$work/windowed-again.png")
    if [ "$size" = 960x720 ] && "$check" "$work/windowed-again.png" "$work/reference/pass-450.png" --sharp; then
        pass "out of full screen the window is 960 x 720 again, with the picture in it"
    else
        fail "out of full screen the window is $size, or its picture is not the sharp scaling"
    fi
else
    fail "the full-screen window never paused at pass 450: $(cat "$work/window.out")"
fi
close_window "full screen"

# --- Study keys: F9 pauses (the same refresh stays on the screen), F8 steps one
# --- refresh, F9 resumes, F7 held runs unpaced; the run's trace is still the headless
# --- run's, byte for byte.
"$retrace" --headless --press space@pass:420 --trace "$work/headless.jsonl" >/dev/null ||
    fail "headless trace run"
screenshot() {  # F12, and the file it wrote
    local before
    before=$(grep -c "screenshot written to" "$work/window.out")
    xdotool key F12
    for _ in $(seq 1 50); do
        [ "$(grep -c "screenshot written to" "$work/window.out")" -gt "$before" ] && break
        sleep 0.1
    done
    sed -n 's/.*screenshot written to //p' "$work/window.out" | tail -1
}
start_window --press space@pass:420 --trace "$work/study.jsonl"
wait_for_window 1
# Past the first 1.4 s, in which the scroller's band is blank and the reveal draws black
# rows for a while, so that one refresh differs from the next.
sleep 2
xdotool mousemove --window "$(window_id)" 100 100 key F9
sleep 0.5
title=$(window_title)
first=$(screenshot)
sleep 0.5
second=$(screenshot)
xdotool key F8
sleep 0.5
stepped=$(screenshot)
sleep 0.5
stepped_again=$(screenshot)
if [ "$title" = "retrace: paused" ] && cmp -s "$first" "$second" && ! cmp -s "$second" "$stepped" &&
    cmp -s "$stepped" "$stepped_again"; then
    pass "F9 pauses (the title says so), F8 steps one refresh and pauses again"
else
    fail "pause and step: title '$title', screenshots $first $second $stepped $stepped_again"
fi
xdotool key F9
sleep 0.3
title=$(window_title)
[ "$title" = retrace ] && pass "F9 resumes" || fail "after F9 again the title is '$title'"
xdotool keydown F7
# Unpaced, the rest of the run (about nine emulated seconds) takes a fraction of that.
window_exit_code "F7 held"
code=$?
xdotool keyup F7
[ $code -eq 0 ] && pass "F7 held runs the rest unpaced to the end" || fail "F7 held: exit code $code"
cmp -s "$work/study.jsonl" "$work/headless.jsonl" &&
    pass "paused, stepped and run fast, the trace is the headless run's" ||
    fail "the studied run's trace differs from the headless run's"
# Waiting for Space, the intro never ends: the title says fast while F7 is down.
start_window
wait_for_window 1
xdotool mousemove --window "$(window_id)" 100 100 keydown F7
sleep 0.5
fast_title=$(window_title)
xdotool keyup F7
sleep 0.5
title=$(window_title)
[ "$fast_title" = "retrace: fast" ] && [ "$title" = retrace ] &&
    pass "the title says fast while F7 is held, and no more once it is up" ||
    fail "F7 held: the title is '$fast_title', after it '$title'"
close_window "after F7"

# --- The pacing report counts the refreshes shown on time: on the text screen, which
# --- changes only when the cursor blinks, each refresh is still one interval.
"$retrace" image build --effect-flags 0 -o "$work/text-only.img" || fail "building the text-only image"
report=$("$retrace" --image "$work/text-only.img" --pacing-report 2>&1)
mean=$(printf '%s\n' "$report" | sed -n 's/.*(ms): mean \([0-9.]*\),.*/\1/p')
if [ -n "$mean" ] && awk -v m="$mean" 'BEGIN { exit !(m > 12 && m < 18) }'; then
    pass "the pacing report on the text screen: a mean interval of $mean ms, one refresh"
else
    fail "the pacing report on the text screen: $report"
fi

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

# --- Sound with no device to play it on: ALSA's own errors stay out of the terminal,
# --- and retrace says it once. (Where ALSA finds a card, the sound plays: not asked.)
(cd "$work" && SDL_AUDIODRIVER=alsa timeout 60 "$retrace" --sound --press 1@0.3 --max-seconds 1 \
    >"$work/sound.out" 2>&1)
if grep -q "no sound device could be opened" "$work/sound.out"; then
    if grep -q "^ALSA lib" "$work/sound.out"; then
        fail "ALSA's own errors reached the terminal: $(cat "$work/sound.out")"
    elif [ "$(grep -c "sound is on, but" "$work/sound.out")" -eq 1 ]; then
        pass "no sound device: one line, and nothing of ALSA's"
    else
        fail "no sound device: not said once: $(cat "$work/sound.out")"
    fi
fi

# --- One quick tap of Space, down and up within a refresh as a program or a remote
# --- desktop types it, reaches the intro: resumed after the reveal, one tap ends it.
start_window --pause-at pass:420
if wait_for_line "$work/window.out" 60 "paused at pass:420"; then
    xdotool mousemove --window "$(window_id)" 100 100 key F9
    sleep 0.3
    xdotool key space
    for _ in $(seq 1 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$window_pid" 2>/dev/null; then
        fail "one tap of Space was lost: the intro still runs 10 s later"
        kill "$window_pid"
        wait "$window_pid"
    elif wait "$window_pid"; then
        pass "one tap of Space within a refresh reaches the intro"
    else
        fail "the run after one tap of Space ended with code $?: $(cat "$work/window.out")"
    fi
    window_pid=""
else
    fail "the window never paused at pass 420: $(cat "$work/window.out")"
    close_window "before the tap"
fi

# --- A watched assets folder: the run from it is the stored image's; a folder that no
# --- longer builds is one line and the run that built stays; one that builds again
# --- starts the run again with what it holds, and the window waits after its end.
"$retrace" image build -o "$work/stored.img" && "$retrace" image extract "$work/stored.img" "$work/assets" >/dev/null ||
    fail "extracting the stored assets"
cp "$work/assets/intro.json" "$work/intro.json.good"
start_window --assets "$work/assets" --watch --scaling nearest --integer-scale --square-pixels \
    --press space@pass:420 --pause-at pass:300 --trace "$work/watch.jsonl"
if wait_for_line "$work/window.out" 60 "paused at pass:300"; then
    sleep 0.3
    import -window "$(window_id)" "$work/watch-300.png"
    "$check" "$work/watch-300.png" "$work/reference/pass-300.png" --square-pixels >/dev/null &&
        pass "the assets folder runs as the stored image" ||
        fail "pass 300 from the assets folder differs from the headless picture"
    printf '{}' >"$work/assets/intro.json"
    if wait_for_line "$work/window.out" 10 "the last run that built goes on"; then
        sleep 0.3
        import -window "$(window_id)" "$work/watch-kept.png"
        if grep -q 'intro.json' "$work/window.out" && [ "$(window_title)" = "retrace: paused" ] &&
            "$check" "$work/watch-kept.png" "$work/reference/pass-300.png" --square-pixels >/dev/null; then
            pass "a folder that does not build: one line naming the file, the last run kept on the screen"
        else
            fail "a folder that does not build: $(cat "$work/window.out")"
        fi
    else
        fail "a folder that does not build was not said: $(cat "$work/window.out")"
    fi
    sed 's/"effect_flags": "0xBA"/"effect_flags": "0x00"/' "$work/intro.json.good" >"$work/assets/intro.json"
    if wait_for_line "$work/window.out" 10 "changed: the run starts again" &&
        wait_for_line "$work/window.out" 20 "the run ended; watching"; then
        # With EffectFlags 0 the first pass ends the loop: the trace has no pass, and an exit.
        if ! grep -q '"pass"' "$work/watch.jsonl" && grep -q '"event":"exit"' "$work/watch.jsonl"; then
            pass "changed assets start the run again with what they hold; the window waits after it"
        else
            fail "the restarted run's trace is not that of EffectFlags 0: $(head -c 300 "$work/watch.jsonl")"
        fi
    else
        fail "changed assets did not start the run again: $(cat "$work/window.out")"
    fi
else
    fail "the watched assets never paused at pass 300: $(cat "$work/window.out")"
fi
close_window "watching the assets"
# A signal while the window waits after a run: said in a line, 128 + the signal.
start_window --assets "$work/assets" --watch
if wait_for_line "$work/window.out" 60 "the run ended; watching"; then
    kill -TERM "$window_pid"
    window_exit_code "SIGTERM while watching"
    code=$?
    [ $code -eq 143 ] && [ "$(tail -1 "$work/window.out")" = "retrace: stopped by SIGTERM" ] &&
        pass "SIGTERM while the window waits for a change: one line, exit code 143" ||
        fail "SIGTERM while the window waits for a change: exit code $code: $(cat "$work/window.out")"
else
    fail "the watched run never ended: $(cat "$work/window.out")"
    close_window "watching, no end"
fi

# --- Closing while it plays.
start_window
sleep 1.5
close_window "playing"

# --- Signals stop the window's run as they stop a headless one: SIGTERM while it plays,
# --- SIGINT while it is paused.
start_window --trace "$work/term.jsonl"
wait_for_window 1.5
kill -TERM "$window_pid"
window_exit_code "SIGTERM"
ended_with "SIGTERM while playing" $? 143 "stopped by SIGTERM"
outputs_whole "SIGTERM while playing" "$work/term.jsonl"

start_window --pause-at pass:100 --trace "$work/int.jsonl"
if wait_for_line "$work/window.out" 60 "paused at pass:100"; then
    kill -INT "$window_pid"
    window_exit_code "SIGINT"
    ended_with "SIGINT while paused" $? 130 "stopped by SIGINT"
    outputs_whole "SIGINT while paused" "$work/int.jsonl"
else
    fail "the window never paused at pass 100: $(cat "$work/window.out")"
    close_window "pass 100"
fi

# --- The display lost: the X connection killed from outside, and the window destroyed
# --- by another client. Each ends the run as a hangup does, its outputs finished.
"$retrace" image build --sound-irq 7 -o "$work/sound.img" || fail "building the sound image"
for loss in windowkill windowclose; do
    start_window --image "$work/sound.img" --press 1@0.5 --trace "$work/$loss.jsonl" \
        --audio-out "$work/$loss.wav"
    wait_for_window 2
    xdotool "$loss" "$(window_id)"
    window_exit_code "$loss"
    code=$?
    [ $loss = windowkill ] && said="connection to the display" || said="the window is gone"
    ended_with "xdotool $loss" $code 129 "$said"
    outputs_whole "xdotool $loss" "$work/$loss.jsonl" "$work/$loss.wav"
done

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
