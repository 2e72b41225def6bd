#!/usr/bin/env bash
# `make coverage`: builds the engine, vellaro-convert and their tests with clang's source
# coverage in a folder of its own, runs the native suite, and prints the line and branch
# coverage of each file of conversion/ and cli/; the HTML report is
# FOLDER/coverage/index.html. The window is left out: it is covered by its own tests.
# Usage: coverage.sh FOLDER JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-coverage}
jobs=${2:-2}
profiles="$PWD/$build/profiles"
flags="-fprofile-instr-generate -fcoverage-mapping"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DVELLARO_WINDOW=OFF -DVELLARO_BENCH=OFF
cmake --build "$build" -j"$jobs"

# One merged profile per program (%m), written by every process that runs it; open to all,
# since some fault tests run conversions as an unprivileged user.
rm -rf "$profiles"
mkdir -m 777 "$profiles"
status=0
(umask 000 && LLVM_PROFILE_FILE="$profiles/%m.profraw" \
    ctest --test-dir "$build" --output-on-failure -j"$jobs") || status=$?

llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build/coverage.profdata"
# The first program is named as such, the others as objects.
programs=()
while IFS= read -r program; do
    programs+=(${programs[0]+-object} "$program")
done < <(find "$build" -type f -perm -u+x \
    \( -name '*_tests' -o -name vellaro-convert \) | sort)
report=("${programs[@]}" -instr-profile="$build/coverage.profdata" "$PWD/conversion" "$PWD/cli")
llvm-cov-14 report "${report[@]}" -show-region-summary=false -show-instantiation-summary=false
llvm-cov-14 show "${report[@]}" -format=html -show-branches=count -show-line-counts-or-regions \
    -output-dir="$build/coverage" >/dev/null
echo "HTML report: $build/coverage/index.html"
exit "$status"
