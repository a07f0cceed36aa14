#!/usr/bin/env bash
# Every test: installs what is missing, builds everything, runs the unit tests natively and the
# end-to-end tests of the real Tavrin.scr under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --preset native -j2 --output-on-failure "$@"
