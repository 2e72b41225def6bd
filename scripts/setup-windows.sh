#!/usr/bin/env bash
# Installs what the Windows builds and their tests need: the 32-bit and the 64-bit MinGW-w64
# compilers (posix threads), GoogleTest's sources and 64-bit Wine always; the i386
# architecture and 32-bit Wine only where this machine can run 32-bit programs
# (scripts/can-run-32bit.sh). Does nothing when all are present; waits for another install
# as scripts/apt-install.sh says.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine file
          zip unzip cmake make)
runs_32bit=no
if bash "$here/can-run-32bit.sh" >/dev/null; then
    runs_32bit=yes
    packages+=(wine32:i386)
fi

source "$here/apt-install.sh"
if [[ $runs_32bit == yes ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    apt_run dpkg --add-architecture i386
fi
apt_install "${packages[@]}"
