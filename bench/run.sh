#!/usr/bin/env bash
# Throughput and peak memory of vellaro-convert on large inputs (make bench).
#
#   bench/run.sh BUILD_FOLDER
#
# Makes the inputs once into bench/data/ (about 3.3 GB): a ticker-layout and a quoted-layout
# file of 1 GB each, 2,000 ticker files of 200 KB (one command converts them all), ticker
# files of 200 MB with lines of about 15 and 80 bytes (the 1 GB ticker file has lines of
# about 34), and a 200 MB file with LF-only line ends, which reads as one line. Times
# vellaro-convert (period 5, last bar on) next to wc -l and cat > /dev/null on the same
# files: a warm-up, then RUNS runs of each in turns (5 by default), reporting medians, the
# conversion's ratio to each and the peak memory of a conversion (/usr/bin/time -v); the
# small files with new outputs and with the outputs of an earlier run overwritten. Each
# table is taken on one core, on two and on all (taskset), the three programs pinned alike,
# and the large files again on all cores with one core's worth of other work running beside
# them and then half the cores' (BENCH_BUSY, counts of busy loops). Then, on all cores, the data-frame tools a user might convert with instead, those that are
# installed (bench/peers.sh), and the microbenchmarks of the per-line work.
# VELLARO_KERNEL, as vellaro-convert takes it, measures one cutting kernel; by default the
# best this processor runs, and the microbenchmarks cut blocks with each of them.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_FOLDER}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data"
make_quotes="$build/bench/make_quotes"
convert="$build/cli/vellaro-convert"
output="$data/output.tx2"

make_input() {  # name layout size [make_quotes options]
    local path="$data/$1"
    [[ -f "$path" ]] && return
    echo "Making $path"
    "$make_quotes" "$2" "$3" "$path.partial" "${@:4}"
    mv "$path.partial" "$path"
}

# Copies of one 200 KB ticker file, each a whole day of ticks (about a hundred bars).
make_many() {  # folder count
    local folder="$data/$1"
    [[ -f "$folder/done" ]] && return
    echo "Making $2 files in $folder"
    mkdir -p "$folder"
    "$make_quotes" ticker 200k "$folder/q0.txt"
    for ((i = 1; i < $2; i++)); do cp "$folder/q0.txt" "$folder/q$i.txt"; done
    touch "$folder/done"
}

source "$here/timing.sh"

# Run, not timed, before each timed run: nothing, or what before_run names.
before_run=true

# What every timed program is started with: taskset to the cores of the table, or nothing.
pin=()

# Megabytes of the inputs that are not in the page cache: a system that reclaims cached
# pages on its own (a virtual machine's, say) makes a timed run read the disk.
uncached_mb() {  # inputs...
    command -v fincore >/dev/null || { echo 0; return; }
    fincore --bytes --noheadings --output RES,SIZE "$@" |
        awk '{ missing += $2 - $1 } END { printf "%d\n", missing / 1e6 }'
}

# Median seconds of wc -l, of cat and of the converter on the same inputs, taken in turns
# after a warm-up of each (the files in the page cache, the programs loaded); then the
# most megabytes of them found out of the page cache after a run of the converter.
time_all() {  # convert-function inputs...
    local wc_times=() cat_times=() convert_times=() how=$1 uncached=0 missing
    shift
    wc -l "$@" >/dev/null
    "$how" "$@"
    for ((i = 0; i < runs; i++)); do
        "$before_run"
        wc_times+=("$(seconds_of "${pin[@]}" wc -l "$@")")
        cat_times+=("$(seconds_of "${pin[@]}" cat "$@")")
        "$before_run"
        convert_times+=("$(seconds_of "$how" "$@")")
        missing=$(uncached_mb "$@")
        ((missing > uncached)) && uncached=$missing
    done
    for times in wc_times cat_times convert_times; do
        local -n list=$times
        printf '%s ' "$(printf '%s\n' "${list[@]}" | median)"
    done
    echo "$uncached"
}

convert_one() {  # input
    "${pin[@]}" "$convert" -y -p 5 --last-bar -o "$output" "$1"
}

# Each input to its own .tx2 beside it, in one command.
convert_all() {  # inputs...
    "${pin[@]}" "$convert" -y -p 5 --last-bar "$@"
}

# Peak resident memory of a conversion in MiB.
peak_one() {  # convert-function inputs...
    local how=$1 options=(-y -p 5 --last-bar)
    shift
    [[ $how == convert_one ]] && options+=(-o "$output")
    peak_mib "${pin[@]}" "$convert" "${options[@]}" "$@"
}

# One line of the table.
report() {  # label convert-function inputs...
    local label=$1 wc_seconds cat_seconds convert_seconds uncached peak
    shift
    read -r wc_seconds cat_seconds convert_seconds uncached < <(time_all "$@")
    peak=$(peak_one "$@")
    awk -v name="$label" -v mb="$(megabytes_of "${@:2}")" -v wc="$wc_seconds" \
        -v cat="$cat_seconds" -v convert="$convert_seconds" -v peak="$peak" 'BEGIN {
        printf "%-24s %6d MB %7.0f MB/s %7.0f MB/s %7.0f MB/s %7.2f %7.2f %8.1f MiB\n",
               name, mb, mb / wc, mb / cat, mb / convert, convert / wc, convert / cat, peak }'
    if ((uncached > 0)); then
        echo "    up to $uncached MB of it out of the page cache after a run: timings read the disk"
    fi
}

mkdir -p "$data"
make_input ticker-1g.txt ticker 1000
make_input quoted-1g.txt quoted 1000
make_input ticker-15b-200m.txt ticker 200 --line-bytes 15
make_input ticker-80b-200m.txt ticker 200 --line-bytes 80
make_input lf-only-200m.txt ticker 200 --lf
make_many many-200k 2000

# The small files' outputs, new and overwritten. Overwritten outputs are those of the run
# before, already on the disk, as when a batch is run again another day: a rerun a moment
# later would wait for the kernel to finish writing the earlier outputs back.
without_outputs() {
    rm -f "$data"/many-200k/q*.tx2
    sync
}

table_head() {  # the table's cores
    echo
    echo "Cores: $1; median of $runs runs"
    printf '%-24s %9s %12s %12s %12s %7s %7s %12s\n' input size "wc -l" cat convert "÷ wc" "÷ cat" \
        "peak memory"
}

large_files() {
    report ticker-1g.txt convert_one "$data/ticker-1g.txt"
    report quoted-1g.txt convert_one "$data/quoted-1g.txt"
    report "ticker, 15 B lines" convert_one "$data/ticker-15b-200m.txt"
}

table() {  # cores: a taskset list, or "all"
    if [[ $1 == all ]]; then pin=(); else pin=(taskset -c "$1"); fi
    table_head "$1 of $(nproc), load average $(cut -d' ' -f1-3 /proc/loadavg)"
    large_files
    report "ticker, 80 B lines" convert_one "$data/ticker-80b-200m.txt"
    before_run=without_outputs
    report "2000 files, new outputs" convert_all "$data"/many-200k/q*.txt
    before_run=sync
    report "2000 files, overwritten" convert_all "$data"/many-200k/q*.txt
    before_run=true
    rm -f "$data"/many-200k/q*.tx2
}

for cores in ${BENCH_CORES:-0 0,1 all}; do table "$cores"; done
pin=()

# All cores, while other programs keep some of them busy: a batch of conversions side by
# side, or a desktop's own work. Each is a shell loop that never sleeps.
busy_table() {  # programs
    local hogs=() i
    for ((i = 0; i < $1; i++)); do
        (while :; do :; done) &
        hogs+=($!)
    done
    trap 'kill "${hogs[@]}" 2>/dev/null' EXIT
    table_head "all of $(nproc), $1 kept busy by other programs"
    large_files
    kill "${hogs[@]}" 2>/dev/null
    wait "${hogs[@]}" 2>/dev/null || true
    trap - EXIT
}
for busy in ${BENCH_BUSY:-1 $(($(nproc) / 2))}; do busy_table "$busy"; done

# One line of 200 MB: the header and the last bar, which holds no tick.
input="$data/lf-only-200m.txt"
peak=$(peak_one convert_one "$input")
printf '%-24s %6d MB %12s %12s %8s %8s MiB   (output: %d lines)\n' lf-only-200m.txt \
    "$(megabytes_of "$input")" - - - "$peak" "$(wc -l <"$output")"
rm -f "$output"

bash "$here/peers.sh" "$build"

if [[ -x "$build/bench/numbers_bench" ]]; then
    echo
    "$build/bench/numbers_bench"
fi
