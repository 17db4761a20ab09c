#!/usr/bin/env bash
# The page's tests (tests/web/page_test.mjs) in Debian's Chromium, driven by
# playwright-core from tests/web/node_modules (./dev.sh setup installs both).
# Usage: page_test.sh PAGE_FOLDER RETRACE [RETRACE.EXE [DOS_TESTS]]: the DOS program
# the page's RETRACE.EXE was copied from, and the DOS tests, which play the editor's
# image in DOSBox, where the build has them. Without a built page (the web preset,
# ./dev.sh web) the test is skipped: exit code 77.
set -euo pipefail
page="$1" retrace="$2" dos_exe="${3:-}" dos_tests="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
for file in index.html retrace.js retrace.wasm retrace.html; do
    if [ ! -f "$page/$file" ]; then
        echo "page_test: $page/$file is missing: ./dev.sh web builds the page; skipped"
        exit 77
    fi
done
for tool in node "${RETRACE_CHROMIUM:-chromium}" ffmpeg ffprobe; do
    command -v "$tool" > /dev/null || { echo "page_test: $tool is missing: ./dev.sh setup installs it" >&2; exit 1; }
done
if [ ! -d "$here/node_modules/playwright-core" ]; then
    echo "page_test: playwright-core is missing: ./dev.sh setup installs it (npm ci in tests/web)" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
RETRACE_CHROMIUM="$(command -v "${RETRACE_CHROMIUM:-chromium}")" \
    node "$here/page_test.mjs" "$(cd "$page" && pwd)" "$(realpath "$retrace")" "$work" "$dos_exe" "$dos_tests"
