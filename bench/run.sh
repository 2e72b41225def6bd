#!/usr/bin/env bash
# Throughput and peak memory of vellaro-convert on large inputs (make bench).
#
#   bench/run.sh BUILD_FOLDER
#
# Makes the inputs once into bench/data/ (about 2.2 GB): a ticker-layout and a quoted-layout
# file of 1 GB each, and a 200 MB file with LF-only line ends, which reads as one line.
# Times vellaro-convert (period 5, last bar on) next to wc -l on each 1 GB file: a warm-up,
# then RUNS runs of each in turns (5 by default), reporting medians and the peak memory of
# a conversion (/usr/bin/time -v). Then the microbenchmarks of the per-line work.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_FOLDER}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data"
make_quotes="$build/bench/make_quotes"
convert="$build/cli/vellaro-convert"
output="$data/output.tx2"

make_input() {  # name layout megabytes [--lf]
    local path="$data/$1"
    [[ -f "$path" ]] && return
    echo "Making $path"
    "$make_quotes" "$2" "$3" "$path.partial" "${@:4}"
    mv "$path.partial" "$path"
}

# Seconds taken by the command, with nanosecond resolution.
seconds_of() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Median seconds of wc -l and of the converter on one input, taken in turns after a
# warm-up of each (the file in the page cache, the programs loaded).
time_both() {  # input
    local wc_times=() convert_times=()
    wc -l "$1" >/dev/null
    convert_one "$1"
    for ((i = 0; i < runs; i++)); do
        wc_times+=("$(seconds_of wc -l "$1")")
        convert_times+=("$(seconds_of convert_one "$1")")
    done
    echo "$(printf '%s\n' "${wc_times[@]}" | median) $(printf '%s\n' "${convert_times[@]}" | median)"
}

convert_one() {  # input
    "$convert" -y -p 5 --last-bar -o "$output" "$1"
}

# Peak resident memory in MiB.
peak_mib() {  # input
    /usr/bin/time -v "$convert" -y -p 5 --last-bar -o "$output" "$1" 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }'
}

megabytes_of() {
    awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.0f\n", bytes / 1e6 }'
}

mkdir -p "$data"
make_input ticker-1g.txt ticker 1000
make_input quoted-1g.txt quoted 1000
make_input lf-only-200m.txt ticker 200 --lf

echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); median of $runs runs"
printf '%-18s %9s %12s %12s %8s %12s\n' input size "wc -l" convert ratio "peak memory"
for name in ticker-1g.txt quoted-1g.txt; do
    input="$data/$name"
    read -r wc_seconds convert_seconds < <(time_both "$input")
    peak=$(peak_mib "$input")
    awk -v name="$name" -v mb="$(megabytes_of "$input")" -v wc="$wc_seconds" \
        -v convert="$convert_seconds" -v peak="$peak" 'BEGIN {
        printf "%-18s %6d MB %7.0f MB/s %7.0f MB/s %8.2f %8.1f MiB\n",
               name, mb, mb / wc, mb / convert, convert / wc, peak }'
done

# One line of 200 MB: the header and the last bar, which holds no tick.
input="$data/lf-only-200m.txt"
peak=$(peak_mib "$input")
printf '%-18s %6d MB %12s %12s %8s %8s MiB   (output: %d lines)\n' lf-only-200m.txt \
    "$(megabytes_of "$input")" - - - "$peak" "$(wc -l <"$output")"
rm -f "$output"

if [[ -x "$build/bench/numbers_bench" ]]; then
    echo
    "$build/bench/numbers_bench"
fi
