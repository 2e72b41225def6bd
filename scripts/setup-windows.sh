#!/usr/bin/env bash
# Installs what the Windows build and its tests need: the 32-bit MinGW-w64 compiler
# (posix threads), GoogleTest's sources, and Wine with its 32-bit part, which needs the
# i386 architecture. Does nothing when all are present.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix googletest wine wine32:i386 cmake make)

installed() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]]
}

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
