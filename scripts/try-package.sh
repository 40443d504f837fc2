#!/usr/bin/env bash
# Tries the Debian package as a new user meets it, on this system (root; the package is removed
# again afterwards, also when a step fails):
#
#   scripts/try-package.sh PACKAGE.deb WAVEFORM.vro
#
# apt installs it with its dependencies; the desktop then knows the waveform file type, and
# xdg-open on WAVEFORM.vro starts Vireo through its desktop entry (on the simulated instrument)
# with the file, under Xvfb and a window manager, until its main window shows.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PACKAGE.deb WAVEFORM.vro" >&2
  exit 2
fi
package=$(realpath -- "$1")
waveform=$(realpath -- "$2")
[[ $(id -u) -eq 0 ]] || { echo "try-package: installing the package needs root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' vireo 2>/dev/null | grep -q "install ok installed"; then
  echo "try-package: vireo is installed already; it is left as it is" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vireo-try-XXXXXX")
pids=()
cleanup() {
  pkill -TERM -f "^vireo $work/" 2>/dev/null || true
  for _ in $(seq 100); do
    pgrep -f "^vireo $work/" >/dev/null || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vireo >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
fail() {
  echo "try-package: $*" >&2
  exit 1
}

echo "--- apt install $(basename "$package")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >"$work/apt.log" 2>&1 ||
  fail "apt could not install the package: $(tail -n 20 "$work/apt.log")"
[[ $(command -v vireo) == /usr/bin/vireo ]] || fail "vireo is not on the PATH as /usr/bin/vireo"
entry=$(xdg-mime query default application/x-vireo-waveform)
[[ "$entry" == org.vireoscope.Vireo.desktop ]] || fail "the waveform type opens with \"$entry\""

echo "--- xdg-open $(basename "$waveform")"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  read -r -t 1 -u "$display_fd" display && break
done
[[ -n "$display" ]] || fail "Xvfb gave no display"
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
pids+=($!)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/run"
printf '127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n1\r\n' >"$work/run/Vireo.ini"
cp -- "$waveform" "$work/run/"
opened="$work/run/$(basename "$waveform")"
# A desktop's opener (GNOME's gio) reads the file type from the shared MIME database, as a user's
# file manager does; the entry starts vireo in the folder it was opened from.
(cd "$work/run" && VIREO_PORT_DEVICE=sim XDG_CURRENT_DESKTOP=GNOME xdg-open "$opened") ||
  fail "xdg-open could not open $opened"
xdotool search --sync --onlyvisible --name "OSCILLOSCOPE VIREO" >/dev/null &
search=$!
for _ in $(seq 300); do
  kill -0 "$search" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$search" 2>/dev/null; then
  kill "$search"
  fail "no Vireo window appeared; running: $(pgrep -a vireo || echo nothing)"
fi
pgrep -f "^vireo $opened\$" >/dev/null || fail "the window is not the one xdg-open started with the file"
echo "=== The package installs, and opens waveform files from the desktop"
