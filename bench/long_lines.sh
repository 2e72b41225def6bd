#!/usr/bin/env bash
# Peak memory of vellaro-convert on inputs with very long lines (make bench-long-lines).
#
#   bench/long_lines.sh BUILD_FOLDER
#
# Makes each input in a temporary folder (about 2.3 GB on disk at most, one at a time; the
# sparse one takes almost none), converts it once under /usr/bin/time -v and prints a table
# of the peak resident memory, the exit status and the start of what the run said. A long
# line costs no more memory than a short one: the script fails when a peak is over
# LIMIT_MIB (16 by default) or when a conversion does not end as its case expects.
# VELLARO_KERNEL, as vellaro-convert takes it, measures one cutting kernel.
set -euo pipefail

build=${1:?usage: bench/long_lines.sh BUILD_FOLDER}
convert="$build/cli/vellaro-convert"
limit_mib=${LIMIT_MIB:-16}
[[ -x "$convert" ]] || { echo "no $convert: build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vellaro-long-lines.XXXXXX")
trap 'rm -rf "$work"' EXIT
input="$work/input.txt"
output="$work/output.tx2"

mb=1000000
quoted_head=$'"Date","Time","Close","Volume"\r\n'
quoted_line=$'"01/02/04 09:30:00","16.2500","100"\r\n'
ticker_head=$'ticker\tdate\ttime\tprice\tvolume\r\n'
ticker_line=$'ENI\t20040102\t0931\t9,8675\t200\r\n'

repeat() {  # count text: text count times
    local i
    for ((i = 0; i < $1; i++)); do printf '%s' "$2"; done
}

bytes() {  # count byte: that byte count times, as a stream
    head -c "$1" /dev/zero | tr '\0' "$2"
}

# Lines of the usual size before a long one: enough for it to be read at its offset by the
# threads, past the blocks the first thread reads in turn.
many_quoted() { repeat 60000 "$quoted_line"; }
many_ticker() { repeat 60000 "$ticker_line"; }

make_case() {  # name
    case $1 in
        quoted-100MB-after-fields)
            { printf '%s' "$quoted_head"; printf '"01/02/04 09:30:00","16.25",'
              bytes $((100 * mb)) x; printf '\r\n%s' "$quoted_line"; } ;;
        quoted-500MB-after-fields)
            { printf '%s' "$quoted_head"; many_quoted; printf '"01/02/04 09:30:00","16.25",'
              bytes $((500 * mb)) x; printf '\r\n'; many_quoted; } ;;
        ticker-100MB-name)
            { printf '%s' "$ticker_head"; bytes $((100 * mb)) N
              printf '\t20040102\t0931\t9,8675\t200\r\n%s' "$ticker_line"; } ;;
        ticker-100MB-bad-price)
            { printf '%s' "$ticker_head"; printf 'ENI\t20040102\t0931\t'; bytes $((100 * mb)) y
              printf '\t200\r\n'; } ;;
        ticker-100MB-no-tab)
            { printf '%s' "$ticker_head"; many_ticker; bytes $((100 * mb)) x; printf '\r\n'; } ;;
        ticker-500MB-volume)
            { printf '%s' "$ticker_head"; printf 'ENI\t20040102\t0931\t9,8675\t'
              bytes $((500 * mb)) 0; printf '\r\n'; } ;;
        sparse-1GB-hole)
            { printf '%s' "$ticker_head"; many_ticker; } ;;
        first-line-500MB-copied)
            { printf '"Date'; bytes $((500 * mb)) ' '; printf '\r\n%s' "$quoted_line"; } ;;
        first-line-500MB-dropped)
            { printf 'ticker\t'; bytes $((500 * mb)) ' '; printf '\r\n%s' "$ticker_line"; } ;;
    esac >"$input"
    # The hole reads as NUL bytes: the last line, with no line end.
    if [[ $1 == sparse-* ]]; then truncate -s +1G "$input"; fi
}

# How each case ends: 0 with the bars, or 1 with the failure of its long line.
expected_status() {
    case $1 in
        ticker-*|sparse-*) echo 1 ;;
        *) echo 0 ;;
    esac
}

cases=(quoted-100MB-after-fields quoted-500MB-after-fields ticker-100MB-name ticker-100MB-bad-price
       ticker-100MB-no-tab
       ticker-500MB-volume sparse-1GB-hole first-line-500MB-copied first-line-500MB-dropped)
bad=0
printf '%-31s %8s %9s %6s  %s\n' case "input MB" "peak MiB" status "what it said"
for name in "${cases[@]}" pipe:quoted-500MB-after-fields; do
    source=${name#pipe:}
    make_case "$source"
    size=$(awk -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.0f", b / 1e6 }')
    if [[ $name == pipe:* ]]; then
        run=(bash -c '"$1" -y -o "$2" - <"$3"' _ "$convert" "$output" "$input")
    else
        run=("$convert" -y -o "$output" "$input")
    fi
    set +e
    report=$(/usr/bin/time -v "${run[@]}" 2>&1 >/dev/null)
    status=$?
    set -e
    peak=$(awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' <<<"$report")
    # The last it said (its failure comes after any warning), less the program's and file's names.
    said=$(awk -F': ' '!/^\t/ && !/^Command exited/ { sub(/^vellaro-convert: [^:]*: /, ""); last = $0 }
                       END { print substr(last, 1, 60) }' <<<"$report")
    printf '%-31s %8s %9s %6s  %s\n' "$name" "$size" "$peak" "$status" "${said:--}"
    if awk -v p="$peak" -v l="$limit_mib" 'BEGIN { exit !(p > l) }'; then
        echo "  peak over $limit_mib MiB" >&2
        bad=1
    fi
    if [[ $status != "$(expected_status "$source")" ]]; then
        echo "  status $status, expected $(expected_status "$source")" >&2
        bad=1
    fi
    rm -f "$input" "$output"
done
exit $bad
