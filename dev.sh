#!/usr/bin/env bash
# Sets up a Debian 12 machine for retrace, builds it, and runs it or its tests.
#   ./dev.sh run    play the intro in a window; with no display, headless with Space pressed
#                   after the reveal and pictures in out/
#   ./dev.sh test   every test, in the optimised build and under the sanitizers, and those
#                   of a build without the window, as a machine without SDL2 makes it
#   ./dev.sh golden write the golden traces of tests/golden anew, after a change that is meant
#   ./dev.sh setup  only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev zlib1g-dev libcli11-dev nlohmann-json3-dev console-data libopenmpt-dev
          gcc-multilib g++-multilib nasm dosbox xvfb xauth xdotool time
          libsdl2-dev libx11-dev imagemagick clang-format)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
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

case "${1:-}" in
    setup)
        install_missing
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
        build default
        ctest --preset default
        build headless-only
        ctest --preset headless-only
        build sanitize
        ctest --preset sanitize
        ;;
    golden)
        install_missing
        build default
        cmake --build --preset default --target golden
        ;;
    *)
        echo "usage: ./dev.sh run|test|golden|setup" >&2
        exit 2
        ;;
esac
