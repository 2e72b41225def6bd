#!/usr/bin/env bash
# vellaro-convert next to the data-frame tools a user might pick instead, those of them that
# are installed here: pandas, Polars (Python modules) and DuckDB (its duckdb command, or
# else its Python module). Nothing is installed for it. Run by bench/run.sh after its tables.
#
#   bench/peers.sh BUILD_FOLDER
#
# On all cores, on inputs bench/run.sh has made in bench/data/: the 1 GB ticker file, and
# the 2,000 ticker files of 200 KB, all converted by one process of each. Each tool does the
# same work with bench/peers.py; it and vellaro-convert (period 5, last bar on) run RUNS
# times (5 by default) in turns after a warm-up of each, always to new outputs. Reports the
# medians, the tool's time ÷ vellaro-convert's and the peak memory of a run of each
# (/usr/bin/time -v).
set -euo pipefail

build=${1:?usage: bench/peers.sh BUILD_FOLDER}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data"
convert="$build/cli/vellaro-convert"
peers="$here/peers.py"
output="$data/output.tx2"
scratch=$(mktemp -d)
script="$scratch/peers.sql"
errors="$scratch/errors.txt"

source "$here/timing.sh"

# The first Python that imports the module: Debian's python3-* packages go to
# /usr/bin/python3, which a python3 ahead of it on PATH (pyenv, a virtual environment) does
# not see. PYTHON, when set, is tried first.
python_with() {  # module
    local python
    for python in ${PYTHON:-} $(type -ap python3) /usr/bin/python3; do
        "$python" -c "import $1" 2>/dev/null && { echo "$python"; return; }
    done
    return 1
}

# The tools installed here, a line each: its name for peer_command, then its label.
installed_peers() {
    local module python
    for module in pandas polars; do
        if python=$(python_with "$module"); then
            echo "$module $module $("$python" "$peers" version "$module")"
        fi
    done
    if command -v duckdb >/dev/null && python_with sys >/dev/null; then
        echo "duckdb-command duckdb $(duckdb --version | cut -d' ' -f1) (command)"
    elif python=$(python_with duckdb); then
        echo "duckdb duckdb $("$python" "$peers" version duckdb) (Python)"
    fi
}

# What converts the inputs with the tool, into peer_run. The duckdb command reads the SQL
# that bench/peers.py writes for the inputs, written here so that it is not timed.
peer_command() {  # peer inputs...
    local peer=$1
    shift
    if [[ $peer == duckdb-command ]]; then
        "$(python_with sys)" "$peers" duckdb-script "$@" >"$script"
        peer_run=(duckdb -batch -bail -init /dev/null -f "$script")
    else
        peer_run=("$(python_with "$peer")" "$peers" "$peer" "$@")
    fi
}

# As bench/run.sh converts them: one input to one output, several each beside itself.
convert_command() {  # inputs...
    convert_run=("$convert" -y -p 5 --last-bar)
    (($# == 1)) && convert_run+=(-o "$output")
    convert_run+=("$@")
}

# Every run writes new outputs, the old ones removed and the disk synced first (not timed):
# the tools write theirs beside their inputs, vellaro-convert its small ones.
new_outputs() {
    rm -f "$output" "$data"/ticker-1g.*.tx2 "$data"/many-200k/q*.tx2
    sync
}

# Nothing of a run is left behind, even when it is stopped.
trap 'new_outputs; rm -rf "$scratch"' EXIT

# Median seconds of peer_run and of convert_run, taken in turns; the warm-ups are done.
time_pair() {
    local peer_times=() convert_times=()
    for ((i = 0; i < runs; i++)); do
        new_outputs
        peer_times+=("$(seconds_of "${peer_run[@]}")")
        new_outputs
        convert_times+=("$(seconds_of "${convert_run[@]}")")
    done
    echo "$(printf '%s\n' "${peer_times[@]}" | median)" \
        "$(printf '%s\n' "${convert_times[@]}" | median)"
}

# One line of the table. The warm-up run of the tool shows whether it can do the work (a
# version without an option used, say); when it cannot, its line says why.
report() {  # peer label input-label inputs...
    local peer=$1 label=$2 name=$3 peer_seconds convert_seconds peer_peak convert_peak
    shift 3
    peer_command "$peer" "$@"
    convert_command "$@"
    new_outputs
    if ! "${peer_run[@]}" >/dev/null 2>"$errors"; then
        printf '%-24s %-14s failed: %s\n' "$label" "$name" "$(tail -n 1 "$errors")"
        return
    fi
    new_outputs
    "${convert_run[@]}"
    read -r peer_seconds convert_seconds < <(time_pair)
    new_outputs
    peer_peak=$(peak_mib "${peer_run[@]}")
    new_outputs
    convert_peak=$(peak_mib "${convert_run[@]}")
    awk -v label="$label" -v name="$name" -v mb="$(megabytes_of "$@")" \
        -v peer="$peer_seconds" -v convert="$convert_seconds" \
        -v peer_peak="$peer_peak" -v convert_peak="$convert_peak" 'BEGIN {
        printf "%-24s %-14s %6d MB %9.2f %9.3f %9.1f %10.1f MiB %8.1f MiB\n",
               label, name, mb, peer, convert, peer / convert, peer_peak, convert_peak }'
}

table() {  # lines of installed_peers...
    local line peer label
    echo
    echo "Peers (all cores): the same bars by other tools, load average" \
        "$(cut -d' ' -f1-3 /proc/loadavg); median of $runs runs, seconds"
    printf '%-24s %-14s %9s %9s %9s %9s %14s %12s\n' tool input size tool convert "÷ convert" \
        "tool memory" "convert mem."
    for line in "$@"; do
        read -r peer label <<<"$line"
        report "$peer" "$label" ticker-1g.txt "$data/ticker-1g.txt"
        report "$peer" "$label" "2000 files" "$data"/many-200k/q*.txt
    done
    # The table takes minutes: how busy the machine was at its end too.
    echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
}

mapfile -t installed < <(installed_peers)
if ((${#installed[@]} == 0)); then
    echo
    echo "Peers (all cores): none of pandas, Polars or DuckDB is installed here" \
        "(pandas on Debian: apt-get install python3-pandas)"
else
    table "${installed[@]}"
fi
