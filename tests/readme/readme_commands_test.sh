#!/usr/bin/env bash
# Every headless command in the README's sh blocks, as written and in the order written,
# in a fresh folder with the built program on the PATH as `retrace`: each must end with
# exit code 0. Passed over: the window's commands (retrace with no --headless and no
# command of its own), the build's (./dev.sh, cmake) and other programs'. The module
# the README takes as the reader's own (other.it) is the project's tune.
#   readme_commands_test.sh README RETRACE MODULE
set -uo pipefail
readme=$(realpath "$1")
retrace=$(realpath "$2")
module=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# A link, so that the program still finds its plugins beside itself.
ln -s "$retrace" "$work/bin/retrace"
cp "$module" "$work/other.it"
export PATH="$work/bin:$PATH"
cd "$work" || exit 1

failures=0
ran=0
start=$(date +%s.%N)
while IFS= read -r line; do
    command=$(sed 's/[[:space:]]\+#.*$//' <<<"$line")
    case "$command" in
        "retrace image "* | "retrace record "* | "retrace storyboard "* | "retrace timeline "*) ;;
        "retrace "*--headless*) ;;
        *) continue ;;
    esac
    ran=$((ran + 1))
    began=$(date +%s.%N)
    bash -c "$command" >"$work/out" 2>"$work/err"
    code=$?
    took=$(echo "$(date +%s.%N) - $began" | bc)
    if [ $code -eq 0 ]; then
        printf 'ok (%.2f s): %s\n' "$took" "$command"
    else
        echo "FAILED (exit code $code): $command"
        tail -5 "$work/err"
        failures=$((failures + 1))
    fi
done < <(awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$readme")

printf '%d commands in %.1f s, %d failed\n' "$ran" "$(echo "$(date +%s.%N) - $start" | bc)" "$failures"
[ "$ran" -gt 0 ] && [ $failures -eq 0 ]
