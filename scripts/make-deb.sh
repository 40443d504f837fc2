#!/usr/bin/env bash
# Builds the Debian package vireo_VERSION_amd64.deb.
#
#   scripts/make-deb.sh [BUILD_DIR [OUTPUT_DIR]]
#
# BUILD_DIR (default build-deb) is configured for the /usr prefix and built first (a new one as a
# release build without tests); OUTPUT_DIR (default: the current folder) receives the package. The
# run-time dependencies are worked out by dpkg-shlibdeps. Install it with: apt install ./vireo_*.deb
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-deb}
output=$(realpath -- "${2:-.}")
cd "$source_dir"

settings=(-DCMAKE_INSTALL_PREFIX=/usr)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  # A new build folder is built as Debian builds its packages: optimised and hardened.
  settings+=(-DCMAKE_BUILD_TYPE=Release -DVIREO_BUILD_TESTS=OFF -DVIREO_BUILD_BENCHMARKS=OFF
             -DVIREO_BUILD_DRVWIZ=OFF)
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
fi
cmake -S . -B "$build" "${settings[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

staging=$(mktemp -d "${TMPDIR:-/tmp}/vireo-deb-XXXXXX")
trap 'rm -rf -- "$staging"' EXIT
(cd "$build" && cpack -G DEB -B "$staging" >/dev/null)
mkdir -p "$output"
for package in "$staging"/*.deb; do
  mv -- "$package" "$output/"
  echo "$output/$(basename "$package")"
done
