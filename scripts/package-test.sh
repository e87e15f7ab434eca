#!/usr/bin/env bash
# Installs a built tree (default build/dev) into a temporary prefix, builds the tiny host project
# tests/package/host against the installed KivoSentro package twice, with the inspector and with it
# compiled out (-DKIVO_SENTRO=OFF), and runs both offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for sentro in ON OFF; do
  cmake -S tests/package/host -B "$tmp/host-$sentro" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
    -DCMAKE_BUILD_TYPE=Debug -DKIVO_SENTRO=$sentro >/dev/null
  cmake --build "$tmp/host-$sentro"
  TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen "$tmp/host-$sentro/host"
done
# Compiled out means absent: no controller, model or tool code in the host.
if nm -C "$tmp/host-OFF/host" | grep -qE 'TNVCVSentro|TNVSRepository|TNVSSession'; then
  echo "package test: the host built with KIVO_SENTRO=OFF still carries inspector code" >&2
  exit 1
fi
echo "package test: host sizes with and without the inspector: $(stat -c %s "$tmp/host-ON/host") and $(stat -c %s "$tmp/host-OFF/host") bytes"
