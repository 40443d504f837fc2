#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vireo need, when any is missing.
# Non-interactive; needs root (or sudo).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libqt6svg6 fonts-dejavu-core
  libfftw3-dev zlib1g-dev libzip-dev libsndfile1-dev
  libxcb1-dev
  xvfb xauth x11-utils xdotool openbox
  clang
  g++-mingw-w64-x86-64
  # Packaging, and the outside tools that check what is installed and packaged.
  dpkg-dev file lintian appstream desktop-file-utils mandoc xdg-utils shared-mime-info
  # The real clients of what the program writes and serves: sigrok and sox read its session and
  # WAV files, PyVISA speaks SCPI to it; the recorder's tests make small file systems of their own.
  sigrok-cli sox python3-pyvisa python3-pyvisa-py python3-numpy python3-matplotlib e2fsprogs util-linux
  # The locale sources, from which the remote control's test makes a decimal-comma locale.
  locales
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Installing packages needs root or sudo." >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
