#!/usr/bin/env bash
# make_release.sh BUILD OUT: the release bundles from a build (the package, the DOS
# program) and the page (./dev.sh web), into OUT, each with its size:
#   retrace_VERSION_amd64.deb    the Debian package (CPack)
#   retrace-VERSION-dos.zip      RETRACE.EXE, RETRACES.EXE (sound offered), README.TXT for
#                                DOS users, DOSBOX.CONF and SOUND.CONF
#   retrace-VERSION-web/         the page's folder, to serve
#   retrace-VERSION.html         the page in one file
set -euo pipefail
build="$1" out="$2"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make_release: no version in $build/CMakeCache.txt" >&2; exit 1; }
for file in "$build/dos/RETRACE.EXE" "$build/dos/RETRACES.EXE" "$build/web/retrace.html"; do
    [ -f "$file" ] || { echo "make_release: $file is missing" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out/package" > /dev/null
mv "$out/package/retrace_${version}_amd64.deb" "$out/"
rm -rf "$out/package"

# The zip's files with DOS names and one time, so that the same build gives the same zip.
dos="$out/dos"
mkdir -p "$dos"
cp "$build/dos/RETRACE.EXE" "$dos/RETRACE.EXE"
cp "$build/dos/RETRACES.EXE" "$dos/RETRACES.EXE"
cp "$source_dir/install/dos/README.TXT" "$dos/README.TXT"
sed 's/$/\r/' "$source_dir/tests/dos/dosbox.conf" > "$dos/DOSBOX.CONF"
sed 's/$/\r/' "$source_dir/tests/dos/dosbox-sound.conf" > "$dos/SOUND.CONF"
(cd "$dos" && cmake -E tar cf "../retrace-${version}-dos.zip" --format=zip --mtime=2000-01-01 \
    RETRACE.EXE RETRACES.EXE README.TXT DOSBOX.CONF SOUND.CONF)
rm -rf "$dos"

cp -r "$build/web" "$out/retrace-${version}-web"
cp "$build/web/retrace.html" "$out/retrace-${version}.html"

echo "make_release: in $out:"
for item in "$out"/*; do
    printf '  %-36s %s bytes\n' "$(basename "$item")" "$(du -sb "$item" | cut -f1)"
done
