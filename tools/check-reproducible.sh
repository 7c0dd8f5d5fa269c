#!/bin/sh
# Builds the packages twice from the commit in hand and compares the bytes
# (make check-reproducible): `make dist` in two fresh clones of the commit, at
# two different paths, one after the other, without the compiler cache, so
# that neither build reuses what the other made. Passes when both dist/
# folders hold the same files with the same bytes; otherwise shows which
# differ and how their entries differ.
#
# What is not committed is not built. Needs git, the build's packages and
# time: two whole builds of korvex-cli and the Windows programs.
#
#   tools/check-reproducible.sh [WORK_DIR]
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD) || exit 1
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible.sh: uncommitted changes are not built; $commit is" >&2
fi

work=${1:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# Two paths of different lengths, so that a path left in a binary shows.
first=$work/first/korvex
second=$work/second-build/elsewhere/korvex-clone

unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

for clone in "$first" "$second"; do
    mkdir -p "$(dirname "$clone")"
    git clone -q --no-checkout "$root" "$clone" &&
        git -C "$clone" checkout -q --detach "$commit" || exit 1
    echo "check-reproducible.sh: make dist in $clone"
    make -C "$clone" dist >"$clone.log" 2>&1 || {
        echo "make dist failed in $clone; the last lines of $clone.log:" >&2
        tail -n 30 "$clone.log" >&2
        exit 1
    }
done

listing() {
    (cd "$1/dist" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# differ WHAT FIRST_TEXT SECOND_TEXT: shows how the two texts differ.
differ() {
    printf '%s\n' "$2" >"$work/first.txt"
    printf '%s\n' "$3" >"$work/second.txt"
    diff -u --label "first: $1" --label "second: $1" "$work/first.txt" "$work/second.txt"
}

status=0
differ "dist/" "$(listing "$first")" "$(listing "$second")" >/dev/null || {
    echo "FAIL the two dist/ folders hold different files:"
    differ "dist/" "$(listing "$first")" "$(listing "$second")"
    status=1
}
for name in $(listing "$first"); do
    a=$first/dist/$name
    b=$second/dist/$name
    if cmp -s "$a" "$b"; then
        echo "ok   $name: the same bytes"
        continue
    fi
    status=1
    echo "FAIL $name differs"
    case $name in
    *.deb)
        # The entries with owner, mode and time, then the files themselves.
        differ "entries" "$(dpkg-deb -c "$a")" "$(dpkg-deb -c "$b")"
        differ "archive members" "$(ar tv "$a")" "$(ar tv "$b")"
        dpkg-deb -R "$a" "$work/first-deb" && dpkg-deb -R "$b" "$work/second-deb" &&
            diff -r "$work/first-deb" "$work/second-deb"
        ;;
    *.zip)
        differ "entries" "$(unzip -Zl "$a")" "$(unzip -Zl "$b")"
        mkdir -p "$work/first-zip" "$work/second-zip"
        unzip -q "$a" -d "$work/first-zip" && unzip -q "$b" -d "$work/second-zip" &&
            diff -r "$work/first-zip" "$work/second-zip"
        ;;
    esac
done
[ $status -eq 0 ] && echo "reproducible: the same bytes from $first and $second"
exit $status
