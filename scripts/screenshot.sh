#!/usr/bin/env bash
# Starts the window on a virtual X display under a window manager (xfwm4) and saves two
# pictures: the window as it starts, docs/window.png, and the question asked before an
# existing output is overwritten, over the window, docs/window-question.png.
# Usage: scripts/screenshot.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/${1:-build}/ui/Vellaro"
title="Conversione intraday -> OHLC"

if [[ ! -x "$program" ]]; then
    echo "No $program: build it first (make build)." >&2
    exit 1
fi
if [[ -z "${SCREENSHOT_DISPLAY_UP:-}" ]]; then
    # xfwm4 keeps its settings on the session bus.
    exec xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
        dbus-run-session -- env SCREENSHOT_DISPLAY_UP=1 QT_QPA_PLATFORM=xcb "$0" "$@"
fi

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The first visible window of that name, waiting up to 10 s for it.
visible() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep . && return 0
        sleep 0.2
    done
    echo "No window \"$1\" showed." >&2
    return 1
}
# The window with its frame and whatever lies over it on the screen.
take() {
    sleep 1
    import -screen -frame -window "$1" "$2"
    # Taken from the screen, the picture keeps its place on it: drop that.
    mogrify +repage "$2"
    echo "Saved $2"
}

xfwm4 --compositor=off >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.2
done

"$program" >/dev/null 2>&1 &
pids+=($!)
window=$(visible "^$title\$")
mkdir -p "$root/docs"
take "$window" "$root/docs/window.png"

# An input and an output that exists already: Alt+V asks before overwriting it.
cp "$root/examples/ticker.txt" "$work/ticker.txt"
: >"$work/ticker.tx2"
xdotool windowfocus --sync "$window"
xdotool type --delay 20 "$work/ticker.txt"
xdotool key alt+g
xdotool type --delay 20 "$work/ticker.tx2"
xdotool key alt+v
visible '^Confermare$' >/dev/null
take "$window" "$root/docs/window-question.png"
