#!/bin/bash
# Installs every Debian package the build, the tests and the run need; does nothing when all are there.
set -euo pipefail
pkgs=(wine wine64 fonts-wine fonts-liberation g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
      binutils-mingw-w64-x86-64 cmake make googletest gnulib fp-utils libchm-bin xvfb xauth xdotool
      imagemagick ghostscript openbox clang libclang-rt-14-dev grep nsis)
missing=()
for p in "${pkgs[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = 'install ok installed' ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
