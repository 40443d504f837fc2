#!/usr/bin/env bash
# Checks the Debian package as Debian's tools and a user meet it:
#
#   scripts/check-package.sh PACKAGE.deb WAVEFORM.vro
#
# lintian must report no errors (its warnings are printed), the package must declare its run-time
# dependencies and hold its documents in their places, and its files, extracted with dpkg-deb, must
# run as an installation does (scripts/check-installed.sh).
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PACKAGE.deb WAVEFORM.vro" >&2
  exit 2
fi
package=$(realpath -- "$1")
waveform=$(realpath -- "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/vireo-package-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "--- lintian $(basename "$package")"
lintian --fail-on error --no-tag-display-limit "$package" || fail "lintian reports errors"

echo "--- control fields and documents"
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libfftw3-double3 libzip4 libsndfile1; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends does not name $library: $depends"
done
[[ -n "$(dpkg-deb -f "$package" Description)" ]] || fail "no description"
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/share/doc/vireo/copyright ./usr/share/doc/vireo/changelog.gz \
            ./usr/share/applications/org.vireoscope.Vireo.desktop \
            ./usr/share/metainfo/org.vireoscope.Vireo.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/org.vireoscope.Vireo.svg \
            ./usr/share/mime/packages/vireo.xml ./usr/share/man/man1/vireo.1.gz \
            ./usr/share/man/man1/vroconv.1.gz ./usr/share/man/man1/vireo-bench.1.gz \
            ./usr/share/man/man1/vireo-capture.1.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

echo "--- the extracted package"
dpkg-deb -x "$package" "$work/root"
"$(dirname "$0")/check-installed.sh" "$work/root/usr" "$waveform"
echo "=== The package is sound"
