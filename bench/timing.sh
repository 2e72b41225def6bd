# What the bench scripts measure with; sourced by bench/run.sh, bench/peers.sh and bench/web.sh.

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

# Peak resident memory of the command in MiB. When the command fails, what it wrote on
# stderr is passed on (time's figures are the lines that start with a tab), not lost.
peak_mib() {
    local report
    if ! report=$(/usr/bin/time -v "$@" 2>&1 >/dev/null); then
        grep -v $'^\t' <<<"$report" >&2
        return 1
    fi
    awk -F: '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' <<<"$report"
}

megabytes_of() {  # files...
    awk -v bytes="$(cat "$@" | wc -c)" 'BEGIN { printf "%.0f\n", bytes / 1e6 }'
}
