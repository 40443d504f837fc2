#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vireo on the simulated instrument.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [[ ! -x build/bin/vireo ]]; then
  echo "The window program is not built yet: build/bin/vireo does not exist." >&2
  exit 1
fi
exec build/bin/vireo --device "${VIREO_DEVICE:-sim}" "$@"
