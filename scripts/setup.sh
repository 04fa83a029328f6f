#!/usr/bin/env bash
# Installs every Debian package that building, running and testing QuorVel
# Vandri needs. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libbrotli-dev zlib1g-dev libpng-dev
  nlohmann-json3-dev
  unicode-data unicode-idna
  libicu-dev
  # the web-address fuzzer
  clang-14 libclang-rt-14-dev
  # Windows cross build and its tests
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 python3 python3-pefile
  # desktop tests
  xvfb openbox xdotool wmctrl x11-utils imagemagick openssl
  libx11-dev libxtst-dev
  dbus-x11 at-spi2-core
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Refresh the package lists when they are missing or older than a day.
lists=/var/lib/apt/lists
if [ -z "$(find "$lists" -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n1)" ]; then
  "${sudo[@]}" apt-get update -q
fi
install() { "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null; }
# Lists that are recent but out of step with the archive fail the install:
# refresh them once and try again.
install || { "${sudo[@]}" apt-get update -q && install; }
