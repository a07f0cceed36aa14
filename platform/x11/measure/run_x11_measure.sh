#!/usr/bin/env bash
# Figures of the X11 host on a virtual display, at the screen sizes given: CPU time per
# colour-cycling frame (the program's own and the X server's) with MIT-SHM and with plain
# XPutImage, the melt's pace and CPU time, and the real `tavrin -root` while it cycles.
#
#   bash platform/x11/measure/run_x11_measure.sh [WxH ...]     (default 1920x1080)
#
# Environment: TAVRIN_NATIVE_DIR (default build/native), TAVRIN_X11_DISPLAY (default :53) for the
# Xvfb it starts. Not a test: it prints figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${TAVRIN_NATIVE_DIR:-$root/build/native}"
measure="$build/platform/x11/measure/tavrin-x11-measure"
hack="$build/platform/x11/tavrin"
[ -x "$measure" ] && [ -x "$hack" ] || { echo "build the native preset first ($measure, $hack)" >&2; exit 1; }
display="${TAVRIN_X11_DISPLAY:-:53}"
work="$(mktemp -d /tmp/tavrin-x11-measure.XXXXXX)"
xvfb=""
hack_pid=""
finish() {
  [ -z "$hack_pid" ] || kill "$hack_pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in 1/100 s
hz=$(getconf CLK_TCK)

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080)
for size in "${sizes[@]}"; do
  [ -z "$xvfb" ] || { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""; }
  setsid Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
  xvfb=$!
  for i in $(seq 1 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY="$display"
  echo "== $size"

  for mode in shm noshm; do
    x0=$(ticks "$xvfb")
    "$measure" cycle 300 $([ "$mode" = noshm ] && echo noshm) | sed "s/^/cycle $mode /"
    x1=$(ticks "$xvfb")
    echo "cycle $mode xserver_cpu_ms_per_frame $(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN {printf "%.2f", t * 1000 / hz / 300}')"
  done

  x0=$(ticks "$xvfb")
  "$measure" melt | sed 's/^/melt /'
  x1=$(ticks "$xvfb")
  echo "melt xserver_cpu_ms $(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN {printf "%.0f", t * 1000 / hz}')"

  # The real program: scene 0 at depth 20, then 3001 cycling frames; measured over 10 s of cycling.
  HOME="$work" "$hack" -root -scene 0 -depth 20 -cycle-frames 3000 &
  hack_pid=$!
  sleep 5  # the render is long done by then
  p0=$(ticks "$hack_pid")
  x0=$(ticks "$xvfb")
  sleep 10
  p1=$(ticks "$hack_pid")
  x1=$(ticks "$xvfb")
  kill "$hack_pid"
  wait "$hack_pid" 2>/dev/null || true
  hack_pid=""
  # (Per cent of one core; at 60 frames a second, 10 % is 1.67 ms per frame.)
  echo "tavrin cycling cpu_percent $(awk -v t=$((p1 - p0)) -v hz="$hz" 'BEGIN {printf "%.1f", t * 100 / hz / 10}')" \
    "xserver_cpu_percent $(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN {printf "%.1f", t * 100 / hz / 10}')"
done
