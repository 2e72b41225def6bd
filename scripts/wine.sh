#!/usr/bin/env bash
# Runs one Windows program under Wine of the given width, in the given prefix: the test
# runner's way of starting the cross-built programs.
# Usage: scripts/wine.sh 32|64 PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_env "$1" "$2"
shift 2
exec "$WINELOADER" "$@"
