#!/bin/sh
# Korvex.exe under Wine on movies in a read-only folder: the end-to-end test
# AReadOnlyFolderIsToldBeforeAnyMovieIsRead, in a mount namespace of its
# own where the folder is a read-only bind mount. Wine's server opens the
# files, so it must run inside the namespace too: the Wine prefix is seen
# there through an overlay, whose other identity makes the program start a
# server of its own, and whose upper layer keeps the prefix itself unchanged.
# Skipped (exit 77) where mount namespaces are not allowed (not root).
#
#   ReadOnlyFolderTest.sh WINE_STATE END_TO_END_TESTS_EXE TEST_MOVIES
set -u

wine_state=$(cd "$1" && pwd)
tests=$2
movies=$3
root=$(cd "$(dirname "$0")/../.." && pwd)

if ! unshare -m true 2>/dev/null; then
    echo "skipped: this user may not make a mount namespace (unshare -m), which the read-only folder needs"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/movies" "$work/upper" "$work/overlay"
cp "$movies/clip.mov" "$work/movies/first.mov"
cp "$movies/clip.mov" "$work/movies/second.mov"
# Made ready outside, so that the namespace finds the prefix and the display.
env -u DISPLAY sh "$root/tools/wine.sh" init "$wine_state" || exit 1

export KORVEX_READ_ONLY_MOVIES="Z:$(echo "$work/movies" | tr / '\\')"
export KORVEX_TEST_MOVIES="Z:$(echo "$movies" | tr / '\\')"
prefix="$wine_state/prefix"
unshare -m sh -c '
    set -e
    mount --make-rprivate /
    mount --bind "$1" "$1"
    mount -o remount,bind,ro "$1"
    mount -t overlay korvex-prefix -o "lowerdir=$2,upperdir=$3/upper,workdir=$3/overlay" "$2"
    set +e
    env -u DISPLAY sh "$4/tools/wine.sh" run "$5" "$6" \
        --gtest_filter=KorvexEndToEnd.AReadOnlyFolderIsToldBeforeAnyMovieIsRead
    status=$?
    WINEPREFIX="$2" wineserver -k 2>/dev/null
    WINEPREFIX="$2" wineserver -w 2>/dev/null
    exit $status
' korvex-read-only "$work/movies" "$prefix" "$work" "$root" "$wine_state" "$tests"
