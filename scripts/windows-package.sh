#!/usr/bin/env bash
# Writes the Windows download, BUILD/Vellaro-VERSION-win32.zip: the shipped 32-bit
# Vellaro.exe and vellaro-convert.exe, the three example inputs and LEGGIMI.txt (in the
# Windows code page with CR LF line ends, as Notepad reads it everywhere).
# Usage: scripts/windows-package.sh BUILD_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
version=$(cat "$build/version.txt")
package="$build/Vellaro-$version-win32.zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build/ui/Vellaro.exe" "$build/cli/vellaro-convert.exe" "$stage/"
mkdir "$stage/esempi"
cp "$root/examples/quoted.txt" "$root/examples/ticker.txt" "$root/examples/desc.txt" "$stage/esempi/"
iconv -f UTF-8 -t WINDOWS-1252 "$build/LEGGIMI.txt" | sed 's/$/\r/' >"$stage/LEGGIMI.txt"
rm -f "$package"
(cd "$stage" && zip -q -X -r "$package" Vellaro.exe vellaro-convert.exe LEGGIMI.txt esempi)
echo "Wrote $package"
