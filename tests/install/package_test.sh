#!/usr/bin/env bash
# package_test.sh BUILD: the Debian package, made by CPack from the build into a folder of
# its own: what it holds (dpkg-deb -c), the Depends that dpkg-shlibdeps found, and
# lintian's verdict (no error; each warning is printed). As root, with no retrace package
# on the machine, it is installed with apt, played and recorded from the PATH (and by a
# copy of the program outside it), and removed, leaving none of its files; removed also
# when a step fails.
set -uo pipefail
build="$1"
work=$(mktemp -d)
fail() { echo "package_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/retrace_*_amd64.deb 2> /dev/null) || fail "no retrace_VERSION_amd64.deb in $work"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/retrace ./usr/lib/retrace/plugins/retrace-record.so \
        ./usr/share/man/man1/retrace.1.gz ./usr/share/bash-completion/completions/retrace \
        ./usr/share/applications/retrace.desktop ./usr/share/icons/hicolor/256x256/apps/retrace.png \
        ./usr/share/doc/retrace/copyright ./usr/share/doc/retrace/changelog.gz; do
    grep -qxF "$file" <<< "$contents" || fail "the package has no $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libpng16-16 libavcodec59 libopenmpt0 console-data; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library: $depends"
done

if command -v lintian > /dev/null; then
    # lintian warns when run as root; that is not about the package.
    verdict=$(lintian "$deb" 2>&1 | grep -v "running with root privileges")
    [ -n "$verdict" ] && echo "$verdict"
    grep -q "^E:" <<< "$verdict" && fail "lintian finds errors"
else
    fail "lintian is missing: ./dev.sh setup installs it"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "package_test: not root: the package is not installed and removed"
    rm -rf "$work"
    exit 77
fi
if dpkg-query -W -f='${Status}' retrace 2> /dev/null | grep -q "installed"; then
    echo "package_test: a retrace package is installed already: it is left as it is"
    rm -rf "$work"
    exit 77
fi
remove() {
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=300 \
        retrace > "$work/remove.log" 2>&1
}
trap 'remove; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install $deb failed"; }
(
    set -e
    cd "$work"
    export PATH=/usr/bin:/bin XDG_CONFIG_HOME="$work/settings"
    [ "$(command -v retrace)" = /usr/bin/retrace ]
    retrace --headless --press space@pass:420 --dump pics --dump-at exit > /dev/null
    [ -s pics/exit.png ]
    retrace record --quiet --to pass:10 run.gif > /dev/null
    [ -s run.gif ]
    # A copy of the program elsewhere finds the plugins at the installed path.
    mkdir elsewhere && cp /usr/bin/retrace elsewhere/
    elsewhere/retrace record --quiet --to pass:10 copy.gif > /dev/null
    [ -s copy.gif ]
    man -w retrace > /dev/null
) || fail "the installed package does not play or record"
remove || { cat "$work/remove.log" >&2; fail "apt-get remove retrace failed"; }
for file in $contents; do
    # Folders the system shares stay; the package's own go with it.
    [[ "$file" == */ && "$file" != *retrace* ]] && continue
    [ ! -e "/${file#./}" ] || fail "apt remove left /${file#./}"
done
exit 0
