#!/usr/bin/env bash
# Checks an installed Vireo as a user meets it, from the installed files alone:
#
#   scripts/check-installed.sh PREFIX WAVEFORM.vro
#
# PREFIX is the installation's prefix folder (the one holding bin/ and share/), for example the usr/
# of a DESTDIR install or of an extracted package. It checks the layout, --help and --version of
# every program without a display, the manual pages, the desktop entry, file type and metainfo, then
# starts the installed vireo on the simulated instrument under Xvfb until the installed vireo-bench
# sees its captures rising, and converts WAVEFORM.vro with the installed vroconv (sigrok-cli and sox
# open its session and WAV file).
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PREFIX WAVEFORM.vro" >&2
  exit 2
fi
prefix=$(realpath -- "$1")
waveform=$(realpath -- "$2")
programs=(vireo vroconv vireo-bench vireo-capture)
libraries=(portlink plotdraw fftcalc clipgrab vireosim)

work=$(mktemp -d "${TMPDIR:-/tmp}/vireo-installed-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf -- "$work"
}
trap cleanup EXIT

fail() {
  echo "check-installed: $*" >&2
  exit 1
}
step() { echo "--- $*"; }

step "layout under $prefix"
for program in "${programs[@]}"; do
  [[ -x "$prefix/bin/$program" ]] || fail "$prefix/bin/$program is not installed"
done
library_dir=$(find "$prefix" -name libportlink.so -printf '%h\n' | head -n 1)
[[ -n "$library_dir" ]] || fail "libportlink.so is not installed"
for library in "${libraries[@]}"; do
  [[ -f "$library_dir/lib$library.so" ]] || fail "lib$library.so is not installed beside libportlink.so"
done
empty=$(find "$prefix" -type d -empty)
[[ -z "$empty" ]] || fail "empty folders installed: $empty"

step "--help and --version without a display"
version=$(sed -n 's/^vireo (\([^)]*\)).*/\1/p' "$(dirname "$0")/../packaging/changelog" | head -n 1)
for program in "${programs[@]}"; do
  no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program")
  answer=$("${no_display[@]}" --version 2>&1) || fail "$program --version failed: $answer"
  [[ "$answer" == "$program $version" ]] || fail "$program --version says \"$answer\", not \"$program $version\""
  help=$("${no_display[@]}" --help 2>&1) || fail "$program --help failed: $help"
  grep -q "man $program\|man vireo" <<<"$help" || fail "$program --help does not point to its manual page"
  if grep -nE '\.md\b|README|/src/|build/' <<<"$help"; then
    fail "$program --help points into the source tree"
  fi
done

step "manual pages"
for program in "${programs[@]}"; do
  page="$prefix/share/man/man1/$program.1.gz"
  [[ -f "$page" ]] || fail "no manual page $page"
  mandoc -Tlint -W warning "$page" || fail "mandoc finds faults in $page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man --warnings on $page: $warnings"
done

step "desktop entry, file type and metainfo"
desktop=$(find "$prefix/share/applications" -name '*.desktop')
[[ $(wc -l <<<"$desktop") -eq 1 ]] || fail "expected one desktop entry, found: $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
id=$(basename "$desktop" .desktop)
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "no metainfo $metainfo matching the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "the icon $icon is not installed"
mime_type=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$desktop")
mkdir -p "$work/mime/packages"
cp "$prefix"/share/mime/packages/*.xml "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database rejects the file type: $(cat "$work/mime.log")"
grep -q "^$mime_type:\*\.vro$" "$work/mime/globs" || fail "*.vro is not $mime_type"

step "the installed vroconv on $waveform"
"$prefix/bin/vroconv" "$waveform" --check --csv "$work/record.csv" --png "$work/screens.png" ||
  fail "vroconv could not convert $waveform"
[[ $(head -c 8 "$work/screens.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "vroconv's picture is not a PNG"
[[ $(wc -l <"$work/record.csv") -gt 100 ]] || fail "vroconv's CSV holds no record"
"$prefix/bin/vroconv" "$waveform" --sr "$work/record.sr" --wav "$work/record.wav" ||
  fail "vroconv could not write a sigrok session and a WAV file of $waveform"
# sigrok-cli 0.7.2 fails a glib assertion after any file it reads: what it prints is the verdict.
session=$(sigrok-cli -i "$work/record.sr" --show 2>/dev/null || true)
grep -q "^- CH.A: analog$" <<<"$session" || fail "sigrok-cli does not read vroconv's session: $session"
wav_format=$({ soxi -t "$work/record.wav" && soxi -b "$work/record.wav" && soxi -e "$work/record.wav"; } 2>/dev/null) || true
[[ "$(tr '\n' ' ' <<<"$wav_format")" == "wav 32 Floating Point PCM " ]] ||
  fail "sox reads vroconv's WAV file as \"$wav_format\", not as 32-bit float"

step "the installed vireo on the simulated instrument"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  read -r -t 1 -u "$display_fd" display && break
  kill -0 "${pids[0]}" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
done
[[ -n "$display" ]] || fail "Xvfb gave no display"
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A working folder holding a stored calibration, so that the program starts straight into capturing.
mkdir "$work/run"
printf '127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n127\r\n1\r\n' >"$work/run/Vireo.ini"
(cd "$work/run" && exec "$prefix/bin/vireo" --device sim) >"$work/vireo.log" 2>&1 &
vireo_pid=$!
pids+=("$vireo_pid")

captures() {
  { "$prefix/bin/vireo-bench" --status 2>/dev/null || true; } |
    sed -n 's/.*\bcaptures=\([0-9]*\).*/\1/p' | head -n 1
}
first=""
rising=""
for _ in $(seq 600); do
  kill -0 "$vireo_pid" 2>/dev/null || fail "vireo ended: $(cat "$work/vireo.log")"
  now=$(captures)
  if [[ -n "$now" ]]; then
    if [[ -z "$first" ]]; then
      first=$now
    elif ((now > first)); then
      rising=$now
      break
    fi
  fi
  sleep 0.2
done
[[ -n "$rising" ]] || fail "the installed vireo-bench saw no captures rising (first ${first:-none}): $(cat "$work/vireo.log")"
echo "captures rose from $first to $rising"
kill -TERM "$vireo_pid"
wait "$vireo_pid" || fail "vireo ended with status $? on SIGTERM: $(cat "$work/vireo.log")"

step "the installed vireo-capture on the simulated instrument"
(cd "$work/run" && exec "$prefix/bin/vireo-capture" --device sim --captures 2 --output "$work/capture.csv" --quiet) ||
  fail "vireo-capture could not capture from the simulated instrument"
[[ $(grep -c '^[0-9]' "$work/capture.csv") -eq 1000 ]] || fail "vireo-capture's recording does not hold two captures"
echo "=== The installed Vireo works"
