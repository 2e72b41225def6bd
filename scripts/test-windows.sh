#!/usr/bin/env bash
# Runs one width of the Windows build's tests under Wine of that width: headless, in a
# prefix inside the build folder that is set up once, with one Wine server kept up for the
# whole run. Where the machine cannot run 32-bit programs, the 32-bit run is skipped with
# one line that says why (exit status 77), after checking that its programs are PE32.
# Usage: scripts/test-windows.sh 32|64 BUILD_FOLDER [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
width=$1
build=$(cd "$2" && pwd)
jobs=${3:-2}
# How long one program may take under Wine (scripts/wine.sh).
export VELLARO_WINE_TIMEOUT=${VELLARO_WINE_TIMEOUT:-240}

# Every program of the build must be a Windows program of its width.
check_programs() {
    local format="PE32 executable" program description count=0
    [[ $width == 64 ]] && format="PE32+ executable"
    while IFS= read -r program; do
        description=$(file -b "$program")
        if [[ $description != "$format"* ]]; then
            echo "$program is not a $width-bit Windows program: $description" >&2
            exit 1
        fi
        count=$((count + 1))
    done < <(find "$build" -name '*.exe' -not -path '*/wineprefix*' -not -path '*/CMakeFiles/*')
    if [[ $count -eq 0 || ! -f "$build/cli/vellaro-convert.exe" ]]; then
        echo "no Windows programs in $build" >&2
        exit 1
    fi
    echo "$width-bit Windows build: $count programs, all ${format%% *}"
}

# The download holds exactly the two shipped programs, both PE32, the examples and the
# notes.
check_package() {
    local package expected listed unpacked
    package=$(ls "$build"/Vellaro-*-win32.zip 2>/dev/null | head -n 1)
    if [[ -z "$package" ]]; then
        echo "no Windows download in $build (make windows-package)" >&2
        exit 1
    fi
    expected=$'LEGGIMI.txt\nVellaro.exe\nesempi/\nesempi/desc.txt\nesempi/quoted.txt\nesempi/ticker.txt\nvellaro-convert.exe'
    listed=$(unzip -Z1 "$package" | LC_ALL=C sort)
    if [[ "$listed" != "$expected" ]]; then
        printf '%s holds:\n%s\ninstead of:\n%s\n' "$package" "$listed" "$expected" >&2
        exit 1
    fi
    unpacked=$(mktemp -d)
    unzip -q "$package" -d "$unpacked"
    for program in Vellaro.exe vellaro-convert.exe; do
        if [[ $(file -b "$unpacked/$program") != "PE32 executable"* ]]; then
            echo "$program in $package is not a 32-bit Windows program" >&2
            rm -rf "$unpacked"
            exit 1
        fi
    done
    if ! cmp -s "$unpacked/esempi/ticker.txt" "$here/../examples/ticker.txt" ||
        ! grep -qx "Vellaro $(cat "$build/version.txt")"$'\r' "$unpacked/LEGGIMI.txt"; then
        echo "the examples or LEGGIMI.txt in $package are not as made" >&2
        rm -rf "$unpacked"
        exit 1
    fi
    rm -rf "$unpacked"
    echo "Windows download $(basename "$package"): its 7 entries, both programs PE32"
}

check_programs
[[ $width == 32 ]] && check_package
if [[ $width == 32 ]] && ! reason=$(bash "$here/can-run-32bit.sh"); then
    echo "32-bit Windows tests skipped: $reason (its programs were built and are PE32)"
    exit 77
fi

source "$here/wine-env.sh"
wine_env "$width" "$build/wineprefix"
# One server for the whole step, started before anything else runs in the prefix: every
# program then starts in a fraction of a second, even the first in a new prefix on a busy
# machine. The server needs the prefix's folder to exist. It is stopped when the step ends,
# and ends by itself a minute after its last program should the step be cut short.
mkdir -p "$WINEPREFIX"
if ! "$WINESERVER" --persistent=60; then
    echo "could not start the $width-bit Wine server for $WINEPREFIX" >&2
    exit 1
fi
trap '"$WINESERVER" --kill 2>/dev/null || true' EXIT

# bounded SECONDS WHAT COMMAND...: fails the step, saying what it waited for, when COMMAND
# has not ended in time.
bounded() {
    local seconds=$1 what=$2 status=0
    shift 2
    timeout --kill-after=10 "$seconds" "$@" </dev/null >/dev/null 2>&1 || status=$?
    if [[ $status -eq 124 || $status -eq 137 ]]; then
        echo "Wine did not finish $what within $seconds s" >&2
        exit 1
    fi
    return $status
}
[[ -f "$WINEPREFIX/system.reg" ]] || echo "Setting up the $width-bit Wine prefix $WINEPREFIX"
# Creates the prefix the first time, and starts its background services before any test
# does: started by a test program they would inherit its output and keep ctest waiting.
bounded 600 "setting up the prefix $WINEPREFIX" "$WINELOADER" wineboot
# Windows with no display: the null graphics driver still runs windows, message boxes,
# file dialogs and keyboard input.
bounded 120 "setting the null graphics driver" "$WINELOADER" reg add \
    'HKCU\Software\Wine\Drivers' /v Graphics /d null /f

# Each program under Wine is bounded by scripts/wine.sh, with a message; ctest's own bound
# is a last resort above it. Now and then Wine fails to start a program, which then ends at
# once with no output at all (about once in a thousand runs here): a failed test is run
# once more, so that only a test that fails twice fails the run. The native runs repeat
# nothing.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout $((VELLARO_WINE_TIMEOUT + 60)) \
    --repeat until-pass:2
