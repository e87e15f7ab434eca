#!/usr/bin/env bash
# Builds the sample, runs its recorded tour on the offscreen platform with a private temporary
# folder and saves the screenshots for the README into docs/.
#   KIVO_PRESET=dev scripts/tour-screenshots.sh    uses the dev build instead of the release one
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${KIVO_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target KIVO.VCL
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The tour writes into a fresh folder first, so a failed run leaves docs/ as it was.
TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen "build/$preset/sample/KIVO.VCL" --tour --shots "$tmp/shots"
cp "$tmp"/shots/*.png docs/
ls -1 docs/*.png
