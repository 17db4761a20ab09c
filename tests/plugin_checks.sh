# What the plugin tests share, sourced by each with the program's path as its first
# argument: the program ($retrace), a work folder removed at the end ($work), ok and
# FAILED lines with the failures counted, and the check that the program maps none of a
# plugin's libraries.
retrace=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

maps_none_of() {  # extended regular expression (any case), whose libraries
    local mapped
    mapped=$(ldd "$retrace" | grep -E -i "$1" || true)
    [ -z "$mapped" ] && pass "the program maps none of $2 libraries" ||
        fail "the program maps $2 libraries: $mapped"
}

finish() {
    echo "$failures failed"
    [ $failures -eq 0 ]
}
