#!/bin/sh
# korvex-cli.exe under Wine, interrupted as a console user interrupts it: Wine
# turns the SIGINT that its process gets into Ctrl-C for the program's console
# handler, which the system runs on a thread of its own. (GenerateConsoleCtrlEvent
# from a test program fails under Wine 8, whatever console the two share.)
#
# The run must end with status 130 and its movie's line marked interrupted,
# every picture present a whole frame in order, and the WAV file holding the
# sound of exactly those frames, its header counting it.
#
#   KorvexCliExeInterruptTest.sh WINE_STATE KORVEX_CLI_EXE MAKE_MOVIE
set -u

wine_state=$1
cli=$2
make_movie=$3
root=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Long enough that the run cannot end before the signal: Wine creates a file
# in about a millisecond.
frames=10000
mkdir "$work/expect" "$work/run"
"$make_movie" --frames $frames --expect "$work/expect" "$work/run/clip.mov" >/dev/null ||
    fail "korvex-make-movie"

(cd "$work/run" && exec sh "$root/tools/wine.sh" run "$wine_state" "$cli" -w clip.mov \
    >"$work/out.txt" 2>"$work/err.txt") &
pid=$! # wine.sh and wine exec the program: this is its process

tries=0
while [ ! -e "$work/run/clip.jpg" ]; do
    tries=$((tries + 1))
    [ $tries -le 1200 ] || fail "no picture within a minute"
    sleep 0.05
done
kill -INT "$pid"
wait "$pid"
status=$?
pid=

[ $status -eq 130 ] || fail "exit status $status, not 130: $(cat "$work/err.txt")"

pictures=0
while :; do
    name=clip.jpg
    [ $pictures -eq 0 ] || name=clip_$pictures.jpg
    [ -e "$work/run/$name" ] || break
    cmp -s "$work/expect/$((pictures + 1)).jpg" "$work/run/$name" ||
        fail "$name is not frame $((pictures + 1))"
    pictures=$((pictures + 1))
done
[ $pictures -lt $frames ] || fail "all $frames pictures: the run was not interrupted"
files=$(ls "$work/run" | wc -l)
[ "$files" -eq $((pictures + 2)) ] ||
    fail "$files files beside $pictures pictures, clip.mov and clip.wav: $(ls "$work/run")"

# The builder's sound: frame i is followed by (i+1)*8000/15 - i*8000/15 samples.
samples=$((pictures * 8000 / 15))
tab=$(printf '\t')
expected="clip.mov${tab}$pictures pictures${tab}clip.wav${tab}$samples bytes${tab}interrupted"
[ "$(tr -d '\r' <"$work/out.txt")" = "$expected" ] || fail "summary line: $(cat "$work/out.txt")"

# The WAV header's data size (little-endian at 40), then the samples.
data=$(od -An -tu4 -j40 -N4 "$work/run/clip.wav" | tr -d ' ')
[ "$data" -eq $samples ] || fail "the WAV header counts $data samples, not $samples"
tail -c +45 "$work/run/clip.wav" | head -c $samples >"$work/samples"
head -c $samples "$work/expect/sound.raw" | cmp -s - "$work/samples" ||
    fail "the WAV file's samples are not the movie's first $samples"

echo "korvex-cli.exe stopped cleanly after $pictures of $frames pictures"
