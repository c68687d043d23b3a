#!/usr/bin/env bash
# Installs what building and testing the updater needs on Debian 12:
# the i686 MinGW-w64 cross compiler, 32-bit Wine, Xvfb, CMake and GoogleTest,
# and for releases osslsigncode and openssl (signing, and the signing tests),
# and clang with its runtime (libFuzzer, sanitizers) for the fuzz targets.
# Idempotent and quick when everything is already there.
#   tools/setup-deps.sh --plotting   installs only gnuplot, for tools/bench.sh --plot
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

packages=(cmake make g++ googletest libgtest-dev g++-mingw-w64-i686-win32
          wine wine32:i386 xvfb xauth x11-utils imagemagick python3 osslsigncode openssl
          clang libclang-rt-14-dev)
if [ "${1:-}" = --plotting ]; then packages=(gnuplot-nox); fi
for p in "${packages[@]}"; do have_pkg "$p" || need+=("$p"); done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${need[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
