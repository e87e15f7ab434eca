#!/usr/bin/env bash
# Installs every Debian package the project needs and the locale its tests use; does nothing when
# they are all present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3 zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xauth unzip python3 locales
)
# A locale with a decimal comma: the number-text tests run under it.
test_locale=de_DE.UTF-8

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! locale -a 2>/dev/null | grep -qix "${test_locale/UTF-8/utf8}"; then
  echo "Generating locale ${test_locale}"
  $SUDO localedef -i "${test_locale%%.*}" -f UTF-8 "${test_locale}"
fi
