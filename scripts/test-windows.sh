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
        ! grep -q $'^Vellaro 1.0.0\r$' "$unpacked/LEGGIMI.txt"; then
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
# Started first, so that every program of the run shares this one server; it ends by
# itself a little after the last of them should this script be cut short.
"$WINESERVER" --persistent=30 2>/dev/null || true
# A server already gone (its linger ran out) is no failure of the run.
trap '"$WINESERVER" --kill 2>/dev/null || true' EXIT
[[ -f "$WINEPREFIX/system.reg" ]] || echo "Setting up the $width-bit Wine prefix $WINEPREFIX"
# Creates the prefix the first time, and starts its background services before any test
# does: started by a test program they would inherit its output and keep ctest waiting.
"$WINELOADER" wineboot </dev/null >/dev/null 2>&1
# Windows with no display: the null graphics driver still runs windows, message boxes,
# file dialogs and keyboard input.
"$WINELOADER" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1

# Each test takes a second or two: one that hangs fails early instead of holding up the run.
# Now and then Wine fails to start a program, which then ends at once with no output at
# all (about once in a thousand runs here): a failed test is run once more, so that only
# a test that fails twice fails the run. The native runs repeat nothing.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 60 --repeat until-pass:2
