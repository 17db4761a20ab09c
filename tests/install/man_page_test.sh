#!/usr/bin/env bash
# man_page_test.sh PAGE: retrace(1) renders without a complaint from man or groff, and
# holds the program's options, the other commands' and the settings file.
set -uo pipefail
page="$1"
errors=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
if [ -n "$errors" ]; then
    echo "man_page_test: man -l $page complains:" >&2
    echo "$errors" >&2
    exit 1
fi
text=$(MANWIDTH=80 man -l "$page" 2> /dev/null)
failed=0
for wanted in "retrace - a 1990s-style VGA intro" "--headless" "--press KEY@WHEN" \
        "retrace record" "--fps native|60|50|30" "retrace image extract" "retrace.ini" "size = 1920x1440"; do
    if ! grep -qF -- "$wanted" <<< "$text"; then
        echo "man_page_test: the page lacks '$wanted'" >&2
        failed=1
    fi
done
exit $failed
