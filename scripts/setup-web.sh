#!/usr/bin/env bash
# Installs what the browser page is built and tested with: emscripten, Chromium, node and
# npm (scripts/web-packages.txt, through scripts/apt-install.sh), then the page's npm
# packages from web/package-lock.json with `npm ci` when they are missing or out of date.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/apt-install.sh"

packages=()
read_package_list "$here/web-packages.txt" packages
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
apt_install "${packages[@]}"

web="$here/../web"
stamp="$web/node_modules/.package-lock.json"
if [[ ! -e $stamp || "$web/package-lock.json" -nt $stamp ]]; then
    (cd "$web" && npm ci --no-audit --no-fund)
fi
