#!/usr/bin/env bash
# Builds Release and runs every benchmark of bench/, then prints one table of what they measured,
# each figure against its goal. Each benchmark measures its reference in the same run, so the
# ratios hold on any machine. The full Google Benchmark output of each program is kept in
# BUILD/bench-logs/. Arguments go to every benchmark program (for example
# --benchmark_repetitions=3 for a quicker, noisier run). VIREO_BENCH_BUILD_DIR chooses the build
# folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build=${VIREO_BENCH_BUILD_DIR:-build-bench}
# program: section of the table
benchmarks=(
  "plotdraw_bench:plotdraw"
  "portlink_bench:portlink"
  "capture_cycle_bench:acquisition"
  "refresh_bench:display"
  "program_bench:program"
  "measure_window_bench:measurements"
  "remote_bench:remote"
  "record_bench:record"
  "capture_bench:capture"
)

echo "=== Configure and build (Release): $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVIREO_BUILD_BENCHMARKS=ON -DVIREO_BUILD_TESTS=ON \
  -DVIREO_BUILD_DRVWIZ=OFF -DVIREO_SANITIZE=OFF >/dev/null
targets=()
for entry in "${benchmarks[@]}"; do targets+=("${entry%%:*}"); done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

logs="$build/bench-logs"
mkdir -p "$logs"
report=$(mktemp)
trap 'rm -f "$report" "$report".*' EXIT
failed=()
for entry in "${benchmarks[@]}"; do
  program=${entry%%:*}
  section=${entry##*:}
  echo "=== Running $program (output: $logs/$program.txt)"
  : >"$report.$section"
  if ! VIREO_BENCH_REPORT="$report.$section" "$build/bin/$program" "$@" >"$logs/$program.txt" 2>&1; then
    failed+=("$program")
  fi
  sed "s/^/$section\t/" "$report.$section" >>"$report"
done

echo
printf '%-12s %-60s %10s  %-8s %s\n' "Benchmark" "Measure" "Value" "Goal" ""
printf '%s\n' "$(printf '%.0s-' {1..100})"
awk -F'\t' '{ printf "%-12s %-60s %10s  %-8s %s\n", $1, $2, $3, $4, ($5 == "-" ? "" : $5) }' "$report"

missed=$(awk -F'\t' '$5 == "MISSED"' "$report" | wc -l)
echo
echo "Goals missed: $missed"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Benchmarks that did not run to the end: ${failed[*]} (see $logs/)" >&2
  exit 1
fi
