#!/usr/bin/env bash
# Installs everything the build, the show under Wine and the tests need (Debian).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ make pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev \
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  wine wine64 xvfb xauth x11-utils xdotool imagemagick fonts-ipafont-gothic zip unzip python3 >/dev/null
