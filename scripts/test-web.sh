#!/usr/bin/env bash
# The browser page's tests (`make test-web`): the WebAssembly engine under node, then the
# served page driven in Debian's Chromium by Playwright, its large file's download held to
# the native program's output. Usage: test-web.sh WEB_BUILD NATIVE_BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
export VELLARO_WEB_BUILD=$(realpath "$1")
export VELLARO_CONVERT=$(realpath "$2")/cli/vellaro-convert
node --test --test-reporter=./tests/web/reporter.mjs tests/web/
