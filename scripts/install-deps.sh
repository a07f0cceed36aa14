#!/usr/bin/env bash
# Installs everything the build, the show under Wine and the tests need (Debian).
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ make pkg-config clang libclang-rt-14-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev nlohmann-json3-dev libcli11-dev libboost-dev libmpfr-dev \
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  wine wine64 xvfb xserver-xephyr xauth x11-utils xdotool imagemagick fonts-ipafont-gothic zip unzip python3 \
  fonts-wine fonts-liberation libxrender1 libxrandr2 libxcursor1 libxi6 libxcomposite1 \
  libxinerama1 libxfixes3 libxxf86vm1 libgnutls30 libdbus-1-3 libasound2-plugins \
  libx11-dev libxext-dev xscreensaver x11-xserver-utils procps locales \
  nsis dpkg-dev fakeroot lintian file fonts-dejavu-core >/dev/null
# (libboost-dev: the deep engine's arbitrary-precision numbers, header-only, for the native and the
# Windows builds alike; libmpfr-dev: the deep tests' per-pixel oracle. clang and its runtime
# libraries build the sanitized unit tests and the fuzz targets. Wine's X11
# driver and its message boxes rely on the libraries and fonts on the lines before the last two,
# which Debian only recommends. The line before the last is the Linux hack: Xlib and MIT-SHM to
# build it, the screen-saver daemon and xhost for its end-to-end tests, ps and pgrep to watch the
# processes. The last line is the packaging: makensis for the Windows setup program, the Debian
# package's tools (dpkg-shlibdeps works out its dependencies, lintian checks it), and the font of
# the scene gallery's labels.)
# Wine runs the tests in the Japanese code page 932 (LC_ALL=ja_JP.UTF-8) and names files in the Unix
# locale's character set, so a file name such as "ソ" needs that locale to exist.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  $SUDO localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi
