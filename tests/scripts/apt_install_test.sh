#!/usr/bin/env bash
# The set-up's wait for another package install (scripts/apt-install.sh), against a lock
# file of its own held by hold_lock, with dpkg-query and apt-get stood in for on PATH.
# Usage: apt_install_test.sh HOLD_LOCK
set -uo pipefail
hold_lock=$1
source "$(dirname "$0")/../../scripts/apt-install.sh"
work=$(mktemp -d)
holder=""
trap '[[ -z $holder ]] || kill $holder 2>/dev/null; rm -rf "$work"' EXIT
export VELLARO_APT_LOCKS="$work/missing-lock $work/lock"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Stand-ins: each package's status is the content of a file; apt-get only says it ran.
mkdir "$work/bin" "$work/status"
printf '#!/bin/sh\ncat "%s/status/$3" 2>/dev/null || exit 1\n' "$work" >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/apt-get.log"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/"*
PATH="$work/bin:$PATH"
id() { echo 0; }  # no sudo in front of the stand-ins

hold() {
    coproc holding { exec "$hold_lock" "$work/lock"; }
    holder=$holding_PID
    read -r _ <&"${holding[0]}"
}
release() { kill "$holder"; wait "$holder" 2>/dev/null; holder=""; }

# No lock held: no wait, no word.
out=$(apt_wait 2>&1) || fail "apt_wait with no lock held failed: $out"
[[ -z $out ]] || fail "apt_wait with no lock held said: $out"

# Held for about two seconds: it names the holder, waits, and says when it is over.
hold
( sleep 2; kill "$holder" ) &
start=$SECONDS
out=$(apt_wait 2>&1) || fail "apt_wait failed while the lock was released in time: $out"
wait; holder=""
[[ $out == *"process "*" (hold_lock) holds the package system's lock (up to 600 s)"* ]] ||
    fail "the wait did not name the holder: $out"
[[ $out == *"has finished, after"* ]] || fail "the end of the wait was not said: $out"
((SECONDS - start >= 1)) || fail "apt_wait returned before the lock was released"

# Held past the bound: it gives up with a line that says so.
hold
out=$(VELLARO_APT_WAIT=1 apt_wait 2>&1) && fail "apt_wait past its bound succeeded"
[[ $out == *"Gave up after 1 s: process "*" (hold_lock) still holds"* ]] ||
    fail "giving up was not said: $out"
release

# A package being configured by the other install when the set-up starts is decided on
# after the wait: installed by then, it is not installed again.
echo "install ok half-configured" >"$work/status/man-db"
echo "install ok installed" >"$work/status/cmake"
hold
( sleep 1; echo "install ok installed" >"$work/status/man-db"; kill "$holder" ) &
out=$(apt_install cmake man-db 2>&1) || fail "apt_install failed: $out"
wait; holder=""
[[ ! -e $work/apt-get.log ]] || fail "an installed package was installed again: $(cat "$work/apt-get.log")"

# Triggers still pending count as installed; a package not there is installed, alone.
echo "install ok triggers-pending" >"$work/status/man-db"
out=$(apt_install cmake man-db xvfb 2>&1) || fail "apt_install failed: $out"
[[ $out == "Installing: xvfb" ]] || fail "apt_install said: $out"
grep -q -- '-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends xvfb$' \
    "$work/apt-get.log" || fail "apt-get ran as: $(cat "$work/apt-get.log")"

[[ $failures -eq 0 ]] && echo "all set-up wait cases passed"
exit $((failures > 0))
