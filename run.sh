#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vireo on the simulated instrument, in its own working
# folder (build/run), with the simulated bench beside it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

exec ./scripts/start-vireo.sh build "$@"
