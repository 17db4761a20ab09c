#!/usr/bin/env bash
# Sets up a Debian 12 machine for retrace, builds it, and runs it or its tests.
#   ./dev.sh run    play the intro in a window; with no display, headless with Space pressed
#                   after the reveal and pictures in out/
#   ./dev.sh test   every test, in the optimised build (with the page, built first, in
#                   Chromium) and under the sanitizers, and those of a build without the
#                   window, as a machine without SDL2 makes it; then each fuzzer for a short
#                   while (FUZZ_CI_SECONDS each, default 10)
#   ./dev.sh fuzz [SECONDS]
#                   build the fuzzers (clang's libFuzzer, build-fuzz/) and run each for
#                   SECONDS (default 60); FUZZ_JOBS=N runs N processes for each
#   ./dev.sh golden write the golden traces of tests/golden anew, after a change that is meant
#   ./dev.sh bench  every benchmark, in the optimised build, and one table of the figures
#                   beside the goals (bench/speed_table.sh; a few minutes)
#   ./dev.sh web    the page: the intro in a browser (emscripten), into build/web/; serve it
#                   with `python3 -m http.server -d build/web` or open build/web/retrace.html
#   ./dev.sh package
#                   the Debian package, build/package/retrace_VERSION_amd64.deb (CPack)
#   ./dev.sh release
#                   the release bundles into build/release/: the package, the DOS zip
#                   (RETRACE.EXE, a README, the DOSBox configuration) and the page, in its
#                   folder and in one file
#   ./dev.sh setup  only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev zlib1g-dev libdeflate-dev libcli11-dev nlohmann-json3-dev console-data libopenmpt-dev
          gcc-multilib g++-multilib nasm dosbox xvfb xauth xdotool
          libsdl2-dev libx11-dev imagemagick clang-format hyperfine time jq ffmpeg clang-14 libclang-rt-14-dev
          libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
          emscripten chromium nodejs npm help2man man-db lintian dpkg-dev ffmpeg)

# A machine may carry Node.js from elsewhere than Debian; Debian's packages of it are then
# not wanted (they would conflict), only its commands.
declare -A package_commands=([nodejs]=node [npm]=npm)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        [ -n "${package_commands[$p]:-}" ] && command -v "${package_commands[$p]}" > /dev/null && continue
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "dev.sh: installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

# The page's tests drive Chromium with playwright-core, pinned in tests/web/package-lock.json.
install_node_modules() {
    if [ ! -d tests/web/node_modules/playwright-core ] ||
            [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
        echo "dev.sh: installing the page tests' node modules (npm ci in tests/web)"
        npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
    fi
}

# The page needs the native build's packed image and font (target page_assets) first.
build_web() {
    cmake --preset default >/dev/null
    cmake --build --preset default --target page_assets
    build web
}

# Runs every fuzzer of tests/fuzz for $1 seconds: from its committed corpus, into a
# working corpus in build-fuzz/corpus/, with its dictionary. A finding (a crash, a
# sanitizer report, a hang, memory past the limit) is left in build-fuzz/findings/NAME/
# and fails the run; minimised (fuzz_NAME -minimize_crash=1 -runs=10000 FILE), it belongs
# in tests/fuzz/NAME/findings/, which fuzz_tests replays in every build.
fuzz_all() {
    local seconds="$1" jobs="${FUZZ_JOBS:-1}" failed=()
    local harnesses=(image_check headless_run indexed_png text_assets intro_json console_font
                     xm_module)
    # The harnesses side by side, as many at a time as the processors take: each has its
    # own processors for all of its time.
    local slots=$(( $(nproc) / jobs ))
    [ "$slots" -ge 1 ] || slots=1
    [ "$slots" -le "${#harnesses[@]}" ] || slots=${#harnesses[@]}
    echo "dev.sh: fuzzing ${harnesses[*]} for $seconds s each, $slots at a time"
    for name in "${harnesses[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
        local corpus="build-fuzz/corpus/$name" findings="build-fuzz/findings/$name"
        mkdir -p "$corpus" "$findings"
        local fork=()
        [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
        rm -f "build-fuzz/$name.status"
        (
            status=0
            "build-fuzz/tests/fuzz/fuzz_$name" "${fork[@]}" -max_total_time="$seconds" \
                -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
                -dict="tests/fuzz/$name/$name.dict" -artifact_prefix="$findings/" \
                "$corpus" "tests/fuzz/$name/corpus" > "build-fuzz/$name.log" 2>&1 || status=$?
            echo "$status" > "build-fuzz/$name.status"
        ) &
    done
    wait
    for name in "${harnesses[@]}"; do
        echo "dev.sh: $name:"
        grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "build-fuzz/$name.log" || true
        [ "$(cat "build-fuzz/$name.status" 2>/dev/null)" = 0 ] || failed+=("$name")
    done
    if [ ${#failed[@]} -gt 0 ]; then
        for name in "${failed[@]}"; do
            echo "dev.sh: fuzz_$name found a fault: build-fuzz/$name.log, build-fuzz/findings/$name/" >&2
            grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "build-fuzz/$name.log" | head -5 >&2 || true
        done
        return 1
    fi
}

case "${1:-}" in
    package)
        install_missing
        build default
        cmake --build --preset default --target package
        ;;
    release)
        install_missing
        build default
        build_web
        install/make_release.sh build build/release
        ;;
    setup)
        install_missing
        install_node_modules
        ;;
    run)
        install_missing
        build default
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            exec build/host/retrace
        fi
        echo "dev.sh: no display to open a window on: playing headless"
        rm -rf out
        build/host/retrace --headless --press space@pass:420 --dump out \
            --dump-at pass:1,pass:40,pass:120,pass:250,pass:398,pass:500,exit-hold,exit
        ;;
    test)
        install_missing
        install_node_modules
        build default
        build_web
        ctest --preset default
        build headless-only
        ctest --preset headless-only
        build sanitize
        ctest --preset sanitize
        build fuzz
        fuzz_all "${FUZZ_CI_SECONDS:-10}"
        ;;
    fuzz)
        install_missing
        build fuzz
        fuzz_all "${2:-60}"
        ;;
    golden)
        install_missing
        build default
        cmake --build --preset default --target golden
        ;;
    bench)
        install_missing
        build default >&2
        shift
        bench/speed_table.sh build "$@"
        ;;
    web)
        install_missing
        build_web
        echo "dev.sh: the page is in build/web/: python3 -m http.server -d build/web, then"
        echo "        http://localhost:8000/ (or open build/web/retrace.html, the page in one file)"
        ;;
    *)
        echo "usage: ./dev.sh run|test|fuzz [SECONDS]|golden|bench|web|package|release|setup" >&2
        exit 2
        ;;
esac
