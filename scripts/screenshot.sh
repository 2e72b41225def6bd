#!/usr/bin/env bash
# Starts the window on a virtual X display and saves a picture of it as docs/window.png.
# Usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/${1:-build}/ui/Vellaro"
picture="$root/docs/window.png"
title="Conversione intraday -> OHLC"

if [[ ! -x "$program" ]]; then
    echo "No $program: build it first (make build)." >&2
    exit 1
fi
if [[ -z "${SCREENSHOT_DISPLAY_UP:-}" ]]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
        env SCREENSHOT_DISPLAY_UP=1 QT_QPA_PLATFORM=xcb "$0" "$@"
fi

# On the virtual display: start the window, wait for it to be mapped, take it, close it.
"$program" &
window_pid=$!
trap 'kill "$window_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\"" && break
    sleep 0.2
done
sleep 0.5
mkdir -p "$(dirname "$picture")"
import -window "$title" "$picture"
echo "Saved $picture"
