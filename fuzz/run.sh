#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on the seed corpus.
#   fuzz/run.sh BUILD_FOLDER SECONDS_PER_TARGET
# New inputs go to BUILD_FOLDER/corpus/<target>, crashes to BUILD_FOLDER/crashes/; the
# seeds in fuzz/corpus/ are only read. Fails when any target finds a fault.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
seconds=${2:?seconds per target}

declare -A max_len=([line_reader_fuzz]=4096 [block_cutting_fuzz]=4096 [int_parse_fuzz]=64 [decimal_parse_fuzz]=512
                    [fixed_format_fuzz]=16 [conversion_fuzz]=2048)
status=0
mkdir -p "$build/crashes"
for target in line_reader_fuzz block_cutting_fuzz int_parse_fuzz decimal_parse_fuzz fixed_format_fuzz conversion_fuzz; do
    mkdir -p "$build/corpus/$target"
    log="$build/$target.log"
    if "$build/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
        "$build/corpus/$target" "$here/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        kernels=$(sed -n 's/^kernels fuzzed: //p' "$log")
        echo "$target: ${runs:-?} executions in ${seconds}s, no fault${kernels:+ (kernels: $kernels)}"
    else
        echo "$target: FAULT (see $log)"
        grep -E 'property failed|ERROR|SUMMARY|Test unit written' "$log" | head -20
        status=1
    fi
done
exit $status
