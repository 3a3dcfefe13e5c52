#!/usr/bin/env bash
# The program as installed: copied with the libraries into a fresh prefix,
# it finds libpellix.so.1 and libtarrow.so.1 beside it through its run
# path, and holds no path into the build tree. Where this user may make a
# mount namespace, the build tree is also hidden from it while it starts.
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Only the program and its libraries: the udev rule may go to udev's own
# folder outside any prefix.
for component in libraries corvane; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >>"$work/install.log" \
        || { cat "$work/install.log"; exit 1; }
done
corvane=$prefix/bin/corvane
[ -x "$corvane" ] || { echo "FAIL: no program at $corvane"; exit 1; }

fail=0
runpath=$(readelf -d "$corvane" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p;s/.*(RPATH).*\[\(.*\)\]/\1/p')
case "$runpath" in
*"$build"*) echo "FAIL: the installed program's run path names the build tree: $runpath"; fail=1 ;;
'$ORIGIN/'*) ;;
*) echo "FAIL: the installed program's run path is not relative to it: '$runpath'"; fail=1 ;;
esac

# Without a display the program binds both libraries, then stops for want
# of a display; the loader's log shows where each library came from.
start() {
    env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loader" "$corvane" 2>"$work/err"
}
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    # The build tree covered by an empty folder for the program's run.
    export -f start
    export corvane work
    unshare --mount bash -c "mount -t tmpfs none '$build' && start"
else
    start
fi
status=$?
if [ "$status" -ne 1 ] || ! grep -q "no graphical display" "$work/err"; then
    echo "FAIL: expected the program to bind its libraries and stop for want of a display;"
    echo "got status $status:"
    cat "$work/err"
    fail=1
fi
for library in libpellix.so.1 libtarrow.so.1; do
    # No grep -q at the pipe's end: under pipefail, the writer it would
    # leave behind fails the check.
    if ! cat "$work"/loader.* 2>/dev/null | grep -F "calling init: $prefix/" | grep -F "/$library" >/dev/null; then
        echo "FAIL: $library was not loaded from $prefix"
        cat "$work"/loader.* 2>/dev/null | grep -i "pellix\|tarrow"
        fail=1
    fi
done

version=$(env -u LD_LIBRARY_PATH -u DISPLAY "$corvane" --version)
[[ "$version" == corvane\ * ]] || { echo "FAIL: --version printed '$version'"; fail=1; }
[ "$fail" -eq 0 ] && echo "the installed program binds $prefix's libraries: $runpath"
exit "$fail"
