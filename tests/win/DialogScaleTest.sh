#!/bin/sh
# Korvex.exe's dialog at 96 and at 144 DPI (KorvexDialogScale in the dialog
# tests): first in the build's Wine prefix, at Wine's 96 DPI, which writes the
# dialog's size; then in a prefix of its own beside it whose display is set to
# 144 DPI (LogPixels, as Windows' 150 % sets it), made once and kept, which
# compares its size with that.
#
#   DialogScaleTest.sh WINE_STATE DIALOG_TESTS_EXE
set -u

wine_state=$1
tests=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
wine="$root/tools/wine.sh"
scaled_state="$wine_state-144dpi"

sizes=$(mktemp)
trap 'rm -f "$sizes"; sh "$wine" stop "$scaled_state"' EXIT
export KORVEX_DIALOG_SIZE_FILE="Z:$(echo "$sizes" | tr / '\\')"
filter=--gtest_filter=KorvexDialogScale.*

env -u DISPLAY KORVEX_DIALOG_DPI=96 sh "$wine" run "$wine_state" "$tests" "$filter" || exit 1

env -u DISPLAY sh "$wine" init "$scaled_state" || exit 1
env -u DISPLAY sh "$wine" run "$scaled_state" reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d 144 /f >/dev/null || exit 1
env -u DISPLAY KORVEX_DIALOG_DPI=144 sh "$wine" run "$scaled_state" "$tests" "$filter"
