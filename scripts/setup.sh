#!/usr/bin/env bash
# Installs the Debian packages that scripts/debian-packages.txt lists and that are missing
# (scripts/apt-install.sh). Does nothing when all are present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/apt-install.sh"

packages=()
read_package_list "$here/debian-packages.txt" packages
apt_install "${packages[@]}"
