#!/usr/bin/env bash
# installed_run_test.sh BUILD SOURCE: `cmake --install` into a temporary prefix; the
# installed retrace, found on the PATH, plays headless and records, with the build and
# source folders out of view (an empty folder mounted over each, where the machine lets
# a user mount in a namespace of their own), and its image commands build and show from
# the assets it carries; the same once the prefix is moved; and without its window's
# plugin it says so in one line.
set -uo pipefail
build="$1" source="$2"
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
fail() { echo "installed_run_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" > "$work/install.log" || fail "cmake --install failed"
for file in bin/retrace lib/retrace/plugins/retrace-record.so share/man/man1/retrace.1.gz \
        share/bash-completion/completions/retrace share/applications/retrace.desktop \
        share/icons/hicolor/48x48/apps/retrace.png; do
    [ -e "$work/first/$file" ] || fail "the installation has no $file"
done

# Runs the commands of stdin with only the prefix's bin/ and the system's on the PATH, the
# build and source folders hidden where that can be done.
in_view_of() {
    local prefix="$1" script
    script="export PATH=$prefix/bin:/usr/bin:/bin XDG_CONFIG_HOME=$work/settings; cd $work; $(cat)"
    if unshare --mount --map-root-user true 2> /dev/null; then
        unshare --mount --map-root-user bash -c \
            "mount -t tmpfs none '$build' && mount -t tmpfs none '$source' && $script"
    else
        echo "installed_run_test: no mount namespace here: the build folder stays in view"
        bash -c "$script"
    fi
}

cp "$build/intro.img" "$work/stored.img"
plays() {
    local prefix="$1"
    in_view_of "$prefix" <<'RUN' || fail "the installed retrace in $prefix does not play"
set -e
retrace image build -o built.img
cmp built.img stored.img
retrace image build --showcase -o showcase.img
retrace image show built.img | grep -q 'ScrollText (1DA8h): "'
rm built.img showcase.img
retrace --version | grep -q "recorder (FFmpeg"
retrace --headless --press space@pass:420 --dump pics --dump-at pass:64,exit
[ -s pics/pass-64.png ] && [ -s pics/exit.png ]
retrace record --quiet --to pass:20 run.gif
[ -s run.gif ]
rm -rf pics run.gif
RUN
}

plays "$work/first"
mv "$work/first" "$work/moved"
plays "$work/moved"

# Without its plugin, unless an installation on this machine has one at the installed path.
rm "$work/moved/lib/retrace/plugins/retrace-record.so"
for installed in /usr/local/lib/retrace/plugins /usr/lib/retrace/plugins; do
    if [ -e "$installed/retrace-record.so" ]; then
        echo "installed_run_test: $installed holds a recorder: a missing one is not tried"
        exit 0
    fi
done
"$work/moved/bin/retrace" --version | grep -q "recorder (.*retrace-record.so is missing)" ||
    fail "--version does not say the recorder's plugin is missing"
message=$(PATH="$work/moved/bin:/usr/bin:/bin" retrace record --quiet "$work/run.gif" 2>&1)
status=$?
[ $status -eq 2 ] || fail "retrace record without its plugin: exit code $status, not 2"
[ "$(wc -l <<< "$message")" -eq 1 ] && grep -q "has no recorder (retrace-record.so" <<< "$message" ||
    fail "retrace record without its plugin says: $message"
exit 0
