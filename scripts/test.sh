#!/usr/bin/env bash
# Every test: installs what is missing, builds everything, runs the unit tests natively (the
# headless soak among them) and the end-to-end tests of the real Tavrin.scr under Wine on a
# virtual display; then the unit tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (preset asan), and every fuzz target for a while (scripts/fuzz.sh).
#
# Arguments go to the first ctest run (e.g. -L e2e). Environment:
#   TAVRIN_FUZZ_SECONDS   seconds each fuzz target runs (default 60; 0 leaves the fuzzers out)
#   TAVRIN_FUZZ_JOBS      fuzz targets run at the same time (default 2)
#   TAVRIN_SANITIZERS=0   leaves the sanitized unit tests out
#   TAVRIN_LONG_TESTS=1   runs the tests labelled long too (e2e_show_soak: the show under Wine for
#                         minutes; on its own: ctest --preset native -L long)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Tests labelled long (the show under Wine for minutes) only when asked for.
long=(-LE long)
if [ "${TAVRIN_LONG_TESTS:-0}" = 1 ]; then long=(); fi
ctest --preset native -j2 --output-on-failure "${long[@]}" "$@"

if [ "${TAVRIN_SANITIZERS:-1}" != 0 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ctest --preset asan -j2
fi

# Two targets at a time: each still has its full time on a core of its own.
fuzz_seconds="${TAVRIN_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" != 0 ]; then
  TAVRIN_FUZZ_JOBS="${TAVRIN_FUZZ_JOBS:-2}" bash scripts/fuzz.sh "$fuzz_seconds"
fi
