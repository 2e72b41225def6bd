#!/usr/bin/env bash
# The browser page's tests (`make test-web`): the WebAssembly engine under node, then the
# served page driven in Debian's Chromium by Playwright. Usage: test-web.sh WEB_BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
export VELLARO_WEB_BUILD=$(realpath "$1")
node --test tests/web/
