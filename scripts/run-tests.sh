#!/usr/bin/env bash
# `make test`: runs each step in turn, the native suite first, and goes on after a failed
# step, so that a later failure never hides an earlier result. Ends with a summary of the
# steps that passed, failed or were skipped; fails when any step failed.
# Called by the Makefile with MAKE, BUILD, WINDOWS_BUILD, WINDOWS64_BUILD, WEB_BUILD and JOBS
# set.
set -uo pipefail
cd "$(dirname "$0")/.."
make_step() { "$MAKE" --no-print-directory "$@"; }

summary=()
failed=0

# step DESCRIPTION COMMAND...: status 77 from the command means skipped; its last line of
# output says why.
step() {
    local description=$1 log status reason
    shift
    echo "=== $description"
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    if [[ $status -eq 0 ]]; then
        summary+=("passed   $description")
    elif [[ $status -eq 77 ]]; then
        reason=$(tail -n 1 "$log")
        summary+=("skipped  $description: ${reason#*skipped: }")
    else
        summary+=("FAILED   $description (status $status)")
        failed=1
    fi
    rm -f "$log"
}

windows_tests() {
    local target="windows-$1"
    [[ $1 == 32 ]] && target=windows-package
    make_step "$target" && bash scripts/test-windows.sh "$1" "$2" "$JOBS"
}

step "native tests ($BUILD)" make_step test-native
step "install, menu entry, manual pages and Debian package ($BUILD)" make_step test-install
step "tests under AddressSanitizer and UBSan" make_step test-sanitize
step "fuzz targets" make_step test-fuzz
step "browser page: WebAssembly engine under node, page in Chromium ($WEB_BUILD)" make_step test-web
step "Windows 64-bit tests under 64-bit Wine ($WINDOWS64_BUILD)" windows_tests 64 "$WINDOWS64_BUILD"
step "Windows 32-bit tests under 32-bit Wine ($WINDOWS_BUILD)" windows_tests 32 "$WINDOWS_BUILD"

echo "=== make test: summary"
printf '  %s\n' "${summary[@]}"
exit $failed
