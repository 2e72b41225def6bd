#!/usr/bin/env bash
# Starts Vellaro.exe under Wine on a virtual X display and saves a picture of it as
# docs/window-windows.png. Takes the shipped 32-bit program where this machine runs 32-bit
# programs, the 64-bit one otherwise (make windows builds both).
# Usage: scripts/screenshot-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
picture="$root/docs/window-windows.png"
title="Conversione intraday -> OHLC"

width=64
bash "$root/scripts/can-run-32bit.sh" >/dev/null && width=32
build="$root/build-win"
[[ $width == 64 ]] && build="$root/build-win64"
program="$build/ui/Vellaro.exe"
if [[ ! -f "$program" ]]; then
    echo "No $program: build it first (make windows)." >&2
    exit 1
fi
if [[ -z "${SCREENSHOT_DISPLAY_UP:-}" ]]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
        env SCREENSHOT_DISPLAY_UP=1 "$0" "$@"
fi

source "$root/scripts/wine-env.sh"
display=$DISPLAY
wine_env "$width" "$build/wineprefix-screen"
# wine_env is for headless runs: this one draws on the virtual display.
export DISPLAY=$display
"$WINESERVER" --persistent=10 2>/dev/null || true
trap '"$WINESERVER" --kill 2>/dev/null || true' EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "Setting up the Wine prefix $WINEPREFIX"
    "$WINELOADER" wineboot </dev/null >/dev/null 2>&1
    # Wine's own faces (its Tahoma stands in for MS Sans Serif) and the frame drawn by Wine
    # itself: there is no window manager here.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$WINESERVER" -w
    "$WINESERVER" --persistent=10 2>/dev/null || true
fi

"$WINELOADER" "$program" >/dev/null 2>&1 &
for _ in $(seq 100); do
    xdotool search --name "^$title\$" >/dev/null 2>&1 && break
    sleep 0.2
done
sleep 1
window=$(xdotool search --name "^$title\$" | head -n 1)
mkdir -p "$(dirname "$picture")"
import -window "$window" "$picture"
echo "Saved $picture ($width-bit Vellaro.exe)"
