#!/usr/bin/env bash
# Runs one Windows program under Wine of the given width, in the given prefix: the test
# runner's way of starting the cross-built programs. A program that has not ended after
# VELLARO_WINE_TIMEOUT seconds (240 by default) is stopped, with a line that says so.
# Usage: scripts/wine.sh 32|64 PREFIX PROGRAM [ARGUMENTS...]
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_env "$1" "$2"
width=$1
shift 2
bound=${VELLARO_WINE_TIMEOUT:-240}
timeout --kill-after=10 "$bound" "$WINELOADER" "$@"
status=$?
if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "scripts/wine.sh: $1 did not end within $bound s under $width-bit Wine" >&2
fi
exit $status
