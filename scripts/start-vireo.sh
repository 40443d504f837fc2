#!/usr/bin/env bash
# Starts a built Vireo as a user runs it: in a working folder of its own, which the first start seeds
# with the configuration file installed with the program (no calibration stored yet, so the program
# calibrates the unit), and, on the simulated instrument, with the simulated bench beside it, where
# the user connects the probes that the calibration asks for.
#
#   scripts/start-vireo.sh BUILD_DIR [PROGRAM ARGUMENTS...]
#
# VIREO_DEVICE   the device (default: sim)
# VIREO_RUN_DIR  the working folder (default: BUILD_DIR/run)
# VIREO_BENCH    0: no bench window
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [PROGRAM ARGUMENTS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
program="$build/bin/vireo"
bench="$build/bin/vireo-bench"
installed_config="$build/share/vireo/Vireo.ini"
device=${VIREO_DEVICE:-sim}
run_dir=${VIREO_RUN_DIR:-$build/run}

if [[ ! -x "$program" ]]; then
  echo "The window program is not built yet: $program does not exist." >&2
  exit 1
fi

# Files named on the command line are meant from where the user stands, not from the working folder.
# So are the new files a recording writes (--record FILE, --record-measurements FILE).
arguments=()
names_new_file=0
for argument in "$@"; do
  if (( names_new_file )); then
    arguments+=("$(realpath -m -- "$argument")")
    names_new_file=0
    continue
  fi
  if [[ "$argument" == --record || "$argument" == --record-measurements ]]; then
    names_new_file=1
    arguments+=("$argument")
  elif [[ "$argument" == --record=* || "$argument" == --record-measurements=* ]]; then
    arguments+=("${argument%%=*}=$(realpath -m -- "${argument#*=}")")
  elif [[ "$argument" != -* && -e "$argument" ]]; then
    arguments+=("$(realpath -- "$argument")")
  else
    arguments+=("$argument")
  fi
done

mkdir -p -- "$run_dir"
if [[ ! -e "$run_dir/Vireo.ini" && -f "$installed_config" ]]; then
  cp -- "$installed_config" "$run_dir/Vireo.ini"
fi
cd -- "$run_dir"

is_simulated() { [[ "$device" == sim || "$device" == sim:* ]]; }
has_display() { [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; }

if ! is_simulated || [[ "${VIREO_BENCH:-1}" == 0 ]] || [[ ! -x "$bench" ]] || ! has_display; then
  exec "$program" --device "$device" ${arguments[@]+"${arguments[@]}"}
fi

# The bench runs as a process of its own, so that the program's message boxes never block it. It
# finds the simulated instrument once the program has opened it, and closes with the program.
"$bench" &
bench_pid=$!
"$program" --device "$device" ${arguments[@]+"${arguments[@]}"} &
program_pid=$!
forward() { kill -"$1" "$program_pid" 2>/dev/null || true; }
trap 'forward TERM' TERM
trap 'forward INT' INT
trap 'forward HUP' HUP
status=0
while true; do
  wait "$program_pid" && status=0 || status=$?
  # A trapped signal ends the wait early; the program is still running until it has gone.
  kill -0 "$program_pid" 2>/dev/null || break
done
kill "$bench_pid" 2>/dev/null || true
wait "$bench_pid" 2>/dev/null || true
exit "$status"
