#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once plain, once with
# AddressSanitizer + UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
# The tests' simulated instruments open their control sockets in a runtime folder of this run's
# own: a bench the user has open never lists them, nor reaches into a running test.
test_runtime=$(mktemp -d "${TMPDIR:-/tmp}/vireo-test-runtime-XXXXXX")
install_check=$(mktemp -d "${TMPDIR:-/tmp}/vireo-test-install-XXXXXX")
trap 'rm -rf "$test_runtime" "$install_check"' EXIT
export XDG_RUNTIME_DIR=$test_runtime

run_suite() {
  local dir=$1; shift
  echo "=== Configure and build: $dir"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== Tests: $dir"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr

# What a user installs: the plain build installed into a temporary root, then made into the Debian
# package, each checked with the tools of the system (lintian, appstreamcli, mandoc) and run.
echo "=== Install into a temporary root and check the installed programs"
DESTDIR="$install_check/root" cmake --install build >/dev/null
./scripts/check-installed.sh "$install_check/root/usr" tests/install/sine.vro
echo "=== Build and check the Debian package"
./scripts/make-deb.sh build "$install_check/package"
./scripts/check-package.sh "$install_check"/package/vireo_*.deb tests/install/sine.vro
if [[ $(id -u) -eq 0 ]] && ! dpkg-query -W -f='${Status}' vireo 2>/dev/null | grep -q 'install ok installed'; then
  echo "=== Install the package on this system, open a waveform file from the desktop, remove it"
  ./scripts/try-package.sh "$install_check"/package/vireo_*.deb tests/install/sine.vro
fi

LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0} \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVIREO_SANITIZE=ON -DVIREO_BUILD_BENCHMARKS=OFF

# The waveform and configuration readers and the simulated bench's control channel under
# libFuzzer, for a bounded time, when clang is there.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_seconds=${VIREO_FUZZ_SECONDS:-30}
  echo "=== Fuzz the file readers and the control channel: build-fuzz, ${fuzz_seconds} s each"
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_SANITIZE=ON -DVIREO_FUZZ=ON -DVIREO_BUILD_TESTS=OFF \
    -DVIREO_BUILD_BENCHMARKS=OFF -DVIREO_BUILD_DRVWIZ=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target vireo_fuzz_waveform vireo_fuzz_config vireo_fuzz_recording vireo_fuzz_scpi vireo_fuzz_control \
    vireo_fuzz_capture_arguments vireo_fuzz_record_options
  for reader in waveform config recording scpi; do
    mkdir -p "build-fuzz/corpus-$reader"
    "build-fuzz/bin/vireo_fuzz_$reader" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
      "build-fuzz/corpus-$reader"
  done
  # New inputs go to the build's corpus; the seeds of real requests stay as they are in the tree.
  mkdir -p build-fuzz/corpus-control
  build-fuzz/bin/vireo_fuzz_control -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    build-fuzz/corpus-control simulator/fuzz/corpus
  mkdir -p build-fuzz/corpus-capture-arguments
  build-fuzz/bin/vireo_fuzz_capture_arguments -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    build-fuzz/corpus-capture-arguments tools/vireo-capture/fuzz/corpus
  mkdir -p build-fuzz/corpus-record-options
  build-fuzz/bin/vireo_fuzz_record_options -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    build-fuzz/corpus-record-options app/ui/fuzz/corpus
else
  echo "=== clang++ not found: the file readers are not fuzzed"
fi
echo "=== All tests passed (plain and sanitizer runs)"
