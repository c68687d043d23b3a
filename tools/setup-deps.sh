#!/usr/bin/env bash
# Installs what building and testing the updater needs on Debian 12:
# the i686 MinGW-w64 cross compiler, 32-bit Wine, Xvfb, CMake and GoogleTest,
# and for releases osslsigncode and openssl (signing, and the signing tests),
# and clang with its runtime (libFuzzer, sanitizers) for the fuzz targets;
# and the Romanian locale, under which Wine takes the code pages of a Romanian
# Windows (ANSI 1250, OEM 852) for the tests.
# Idempotent and quick when everything is already there.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# tools/setup-deps.sh --plotting: only gnuplot, for tools/bench.sh --plot (nothing else needs it).
if [ "${1:-}" = --plotting ]; then
  have_pkg gnuplot-nox && exit 0
  echo "setup: installing gnuplot-nox" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends gnuplot-nox >/dev/null
  exit 0
fi

packages=(cmake make g++ googletest libgtest-dev g++-mingw-w64-i686-win32
          wine wine32:i386 xvfb xauth x11-utils imagemagick python3 osslsigncode openssl
          clang libclang-rt-14-dev locales)
for p in "${packages[@]}"; do have_pkg "$p" || need+=("$p"); done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#need[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  echo "setup: installing ${need[*]}" >&2
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'ro_RO.utf8'; then
  echo "setup: generating the locale ro_RO.UTF-8" >&2
  grep -qx 'ro_RO.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ro_RO.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
