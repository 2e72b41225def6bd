#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: headless, in a prefix inside the build folder
# that is set up once, with one Wine server kept up for the whole run.
# Usage: scripts/test-windows.sh BUILD_FOLDER [JOBS]
set -euo pipefail
build=$(cd "$1" && pwd)
jobs=${2:-2}

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: console programs need neither, and nothing may be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Started first, so that every program of the run shares this one server; it ends by
# itself a little after the last of them should this script be cut short.
wineserver --persistent=30 2>/dev/null || true
trap 'wineserver --kill' EXIT
[[ -f "$WINEPREFIX/system.reg" ]] || echo "Setting up the Wine prefix $WINEPREFIX"
# Creates the prefix the first time, and starts its background services before any test
# does: started by a test program they would inherit its output and keep ctest waiting.
wineboot </dev/null >/dev/null 2>&1

# Each test takes a second or two: one that hangs fails early instead of holding up the run.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 60
