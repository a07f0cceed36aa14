#!/usr/bin/env bash
# The main job: installs what is missing, builds everything, then runs the show (Tavrin.scr /s)
# under Wine: on your X display when $DISPLAY answers, else on a virtual display (Xvfb). A
# screenshot goes to out/show/ every few seconds; after a while the show is ended with a key
# press, as a user would end it, and the script exits.
#
# Environment:
#   TAVRIN_SHOW_SECONDS   how long the show runs before the key press (default 60)
#   TAVRIN_SHOW_INTERVAL  seconds between screenshots (default 5)
#   TAVRIN_SHOW_DISPLAY   the virtual display used when there is no X display (default :41)
#   TAVRIN_SHOW_SCREEN    its size (default 1280x720)
#   TAVRIN_SHOW_PREFIX    Wine prefix of the show (default out/wine-prefix; made once)
#   TAVRIN_SHOW_SKIP_BUILD=1  use the builds that are there
#   TAVRIN_SHOW_BUILD     the Windows build to run (default build/windows-x64)
# The run folder out/show/run keeps Tavrin.ini between runs: change the settings with
#   (cd out/show/run && WINEPREFIX=$PWD/../../wine-prefix wine Tavrin.scr /c)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${TAVRIN_SHOW_SECONDS:-60}"
interval="${TAVRIN_SHOW_INTERVAL:-5}"
out="$root/out/show"
run="$out/run"

if [ "${TAVRIN_SHOW_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh
fi
build="${TAVRIN_SHOW_BUILD:-$root/build/windows-x64}"
prefix="${TAVRIN_SHOW_PREFIX:-$root/out/wine-prefix}"
[ -f "$build/Tavrin.scr" ] || { echo "run-show: no $build/Tavrin.scr" >&2; exit 1; }

. "$root/tests/e2e/lib.sh"
e2e_wine_env

mkdir -p "$run"
rm -f "$out"/shot-*.png
cp "$build/Tavrin.scr" "$run/"
if [ -f "$build/Tavrin.fs1" ]; then cp "$build/Tavrin.fs1" "$run/"; fi

xvfb_pid=""
show_pid=""
finish() {
  if [ -n "$show_pid" ] && kill -0 "$show_pid" 2>/dev/null; then kill -9 "$show_pid" 2>/dev/null || true; fi
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap finish EXIT

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run-show: showing on your display $DISPLAY"
else
  display="${TAVRIN_SHOW_DISPLAY:-:41}"
  echo "run-show: no X display; using a virtual one, $display (${TAVRIN_SHOW_SCREEN:-1280x720})"
  e2e_start_xvfb "$display" "${TAVRIN_SHOW_SCREEN:-1280x720}"
  xvfb_pid="$E2E_XVFB_PID"
  export DISPLAY="$display"
fi

export WINEPREFIX="$prefix"
if [ ! -f "$prefix/system.reg" ]; then
  echo "run-show: making the Wine prefix $prefix (once)"
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
fi

echo "run-show: Tavrin.scr /s for $seconds s, a screenshot every $interval s into $out"
(cd "$run" && exec wine "$run/Tavrin.scr" /s) >"$out/wine.log" 2>&1 &
show_pid=$!
shots=0
started=$SECONDS
while [ $((SECONDS - started)) -lt "$seconds" ]; do
  sleep "$interval"
  if ! kill -0 "$show_pid" 2>/dev/null; then
    echo "run-show: the show ended by itself after $((SECONDS - started)) s"
    break
  fi
  shots=$((shots + 1))
  import -window root "$(printf '%s/shot-%03d.png' "$out" "$shots")" 2>/dev/null || true
done

if kill -0 "$show_pid" 2>/dev/null; then
  # End it as a user would: a key on the show window (a click if the key does not reach it).
  window="$(xdotool search --name '^Tavrin_main$' 2>/dev/null | head -n1 || true)"
  if [ -n "$window" ]; then xdotool windowfocus --sync "$window" 2>/dev/null || true; fi
  xdotool key space 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$show_pid" 2>/dev/null; then
    xdotool mousemove 10 10 click 1 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.2; done
  fi
  if kill -0 "$show_pid" 2>/dev/null; then
    echo "run-show: the show did not end on a key or a click; stopping it" >&2
  else
    echo "run-show: the show ended on a key press"
  fi
fi
echo "run-show: $shots screenshots in $out"
exit 0
