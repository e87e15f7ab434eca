#!/usr/bin/env bash
# Builds the release sample, runs its recorded tour on the offscreen platform with a private
# temporary folder and saves the screenshots for the README into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target KIVO.VCL
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen build/release/sample/KIVO.VCL --tour --shots docs
ls -1 docs/*.png
