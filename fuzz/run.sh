#!/bin/sh
# Runs fuzz targets for a bounded time each, on the committed seeds plus a
# working corpus kept in the build folder (so that long runs build on earlier
# ones). A crash, a leak, a broken invariant, a run over 10 s for one input or
# an allocation over 64 MB fails the run; the input is saved as an artifact.
#
# usage: fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...]
#   TARGET: ReadCameraMovie, FrameSplitter, ExtractFromMovie, ReadMovieDescription,
#   RepairMovie, WholeJpegSplitter, JpegFrameSize (default: all)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
[ $# -gt 0 ] || set -- ReadCameraMovie FrameSplitter ExtractFromMovie ReadMovieDescription \
    RepairMovie WholeJpegSplitter JpegFrameSize

# The targets write files on every run: on a memory file system when there
# is one, since a disk's journal slows them down by two orders of magnitude.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

symbolizer=/usr/bin/llvm-symbolizer-14
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for target in "$@"; do
    case $target in
    ReadCameraMovie) seeds=movies more_seeds= max_len=8192 ;;
    FrameSplitter) seeds=payloads more_seeds= max_len=4096 ;;
    ExtractFromMovie) seeds=movies more_seeds= max_len=4096 ;;
    ReadMovieDescription) seeds=movies more_seeds=descriptions max_len=8192 ;;
    RepairMovie) seeds=movies more_seeds=repairs max_len=8192 ;;
    WholeJpegSplitter) seeds=payloads more_seeds= max_len=4096 ;;
    JpegFrameSize) seeds=jpegs more_seeds= max_len=4096 ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
    esac
    corpus="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    if "$build/fuzz/Fuzz$target" -max_total_time="$seconds" -max_len="$max_len" \
        -malloc_limit_mb=64 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$corpus" "$here/corpus/$seeds" \
        ${more_seeds:+"$here/corpus/$more_seeds"} >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        echo "$target: $runs runs in $time s, corpus $(ls "$corpus" | wc -l) inputs"
    else
        echo "$target: FAILED (log: $log)"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
