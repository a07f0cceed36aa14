#!/usr/bin/env bash
# Builds the native core, tools and tests, then both Windows builds of Tavrin.scr, then the
# download (the zip with both builds and the setup program: target dist).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86
cmake --build --preset windows-x64 --target dist
