#!/usr/bin/env bash
# The WebAssembly engine under node next to vellaro-convert with the same cutting kernel
# forced (make bench, after bench/run.sh, which makes the input).
#
#   bench/web.sh BUILD_FOLDER WEB_BUILD_FOLDER
#
# Converts the 1 GB ticker file of bench/data/ (period 5, last bar on) RUNS times (5 by
# default) after a warm-up, in turns: the WebAssembly build (one thread, the scanner
# kernel, the best it has), vellaro-convert with VELLARO_KERNEL=scanner on its usual
# threads, and the same held to one core with taskset, where it cuts on one thread. Reports medians, the ratios and
# whether the outputs are the same bytes.
set -euo pipefail

build=${1:?usage: bench/web.sh BUILD_FOLDER WEB_BUILD_FOLDER}
web_build=$(realpath "${2:?usage: bench/web.sh BUILD_FOLDER WEB_BUILD_FOLDER}")
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
input="$here/data/ticker-1g.txt"
convert="$build/cli/vellaro-convert"
engine="$web_build/web/vellaro_node.js"
native_output="$here/data/web-native.tx2"
web_output="$here/data/web-wasm.tx2"

source "$here/timing.sh"

wasm() { node "$here/../web/node/engine.mjs" "$engine" "$input" "$web_output" 5 1; }
native() { VELLARO_KERNEL=scanner "$convert" -y -p 5 --last-bar -o "$native_output" "$input"; }
one_core() { taskset -c 0 env VELLARO_KERNEL=scanner "$convert" -y -p 5 --last-bar -o "$native_output" "$input"; }

wasm >/dev/null
native >/dev/null
wasm_times=() native_times=() one_core_times=()
for ((i = 0; i < runs; i++)); do
    wasm_times+=("$(seconds_of wasm)")
    native_times+=("$(seconds_of native)")
    one_core_times+=("$(seconds_of one_core)")
done
same=different
cmp -s "$native_output" "$web_output" && same=same
w=$(printf '%s\n' "${wasm_times[@]}" | median)
n=$(printf '%s\n' "${native_times[@]}" | median)
o=$(printf '%s\n' "${one_core_times[@]}" | median)
mb=$(awk -v bytes="$(stat -c %s "$input")" 'BEGIN { printf "%.0f", bytes / 1e6 }')

echo
echo "WebAssembly under node $(node --version), ticker-1g.txt, scanner kernel; median of $runs runs"
printf '%-40s %8s %10s %8s\n' run seconds MB/s ratio
awk -v w="$w" -v n="$n" -v o="$o" -v mb="$mb" 'BEGIN {
    printf "%-40s %8.2f %10.0f %8s\n", "vellaro-convert (its threads)", n, mb / n, "1.00"
    printf "%-40s %8.2f %10.0f %8.2f\n", "vellaro-convert held to one core", o, mb / o, o / n
    printf "%-40s %8.2f %10.0f %8.2f\n", "WebAssembly, one thread, under node", w, mb / w, w / n
    printf "WebAssembly against one core: %.2f\n", w / o }'
echo "Outputs: $same bytes"
rm -f "$native_output" "$web_output"
