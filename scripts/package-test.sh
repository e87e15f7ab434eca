#!/usr/bin/env bash
# Installs a built tree (default build/dev) into a temporary prefix, builds the tiny host project
# tests/package/host against the installed KivoSentro package and runs it offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S tests/package/host -B "$tmp/host" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$tmp/host"
TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen "$tmp/host/host"
