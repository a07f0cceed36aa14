#!/usr/bin/env bash
# Figures of the X11 host on a virtual display, at the screen sizes given: CPU time per
# colour-cycling frame (the program's own and the X server's) with MIT-SHM and with plain
# XPutImage, straight into the shared image and through a conversion pass, the melt's pace and
# CPU time, the real `tavrin -root` while it cycles, and beside it, on the same display in the
# same run, xscreensaver's `interference` (Debian xscreensaver-data-extra), a program we only
# measure, never read. Optionally the whole show (render, cycling, melt) as a user runs it.
#
#   bash bench/run_x11_measure.sh [WxH ...]     (default 1920x1080)
#
# Environment: TAVRIN_NATIVE_DIR (default build/native), TAVRIN_X11_DISPLAY (default :53) for the
# Xvfb it starts, TAVRIN_MEASURE (default "cycle melt hack interference"; add "whole" for the
# whole show), TAVRIN_WHOLE_SECONDS (default 120) for how long the whole show runs. Each part
# prints the load average beside it: the figures are only as quiet as the machine. Not a test:
# it prints figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIN_NATIVE_DIR:-$root/build/native}"
measure="$build/bench/tavrin-x11-measure"
hack="$build/platform/x11/tavrin"
[ -x "$measure" ] && [ -x "$hack" ] || { echo "build the native preset first ($measure, $hack)" >&2; exit 1; }
display="${TAVRIN_X11_DISPLAY:-:53}"
work="$(mktemp -d /tmp/tavrin-x11-measure.XXXXXX)"
xvfb=""
hack_pid=""
other_pid=""
parts=" ${TAVRIN_MEASURE:-cycle melt hack interference} "
interference=/usr/libexec/xscreensaver/interference
finish() {
  [ -z "$hack_pid" ] || kill "$hack_pid" 2>/dev/null || true
  [ -z "$other_pid" ] || kill "$other_pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in 1/100 s
hz=$(getconf CLK_TCK)
load() { cut -d' ' -f1-3 /proc/loadavg | tr ' ' /; }
# percent TICKS SECONDS: per cent of one core.
percent() { awk -v t="$1" -v s="$2" -v hz="$hz" 'BEGIN {printf "%.1f", t * 100 / hz / s}'; }

# side_by_side NAME PID SECONDS: the process's and the X server's share of one core over SECONDS
# (from now), and their sum; then the process is ended.
side_by_side() {
  local name="$1" pid="$2" seconds="$3" p0 x0 p1 x1 before
  before="$(load)"
  p0=$(ticks "$pid")
  x0=$(ticks "$xvfb")
  sleep "$seconds"
  p1=$(ticks "$pid")
  x1=$(ticks "$xvfb")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$name cpu_percent $(percent $((p1 - p0)) "$seconds") xserver_cpu_percent $(percent $((x1 - x0)) "$seconds")" \
    "total_percent $(percent $((p1 - p0 + x1 - x0)) "$seconds") load_average $before..$(load)"
}

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080)
for size in "${sizes[@]}"; do
  [ -z "$xvfb" ] || { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""; }
  setsid Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
  xvfb=$!
  for i in $(seq 1 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY="$display"
  echo "== $size"

  if [[ "$parts" == *" cycle "* ]]; then
    # "direct": looked up straight into the shared image; "convert": through a conversion pass.
    for mode in shm-direct shm-convert noshm-direct; do
      args=()
      [[ "$mode" != noshm-* ]] || args+=(noshm)
      [[ "$mode" != *-convert ]] || args+=(convert)
      x0=$(ticks "$xvfb")
      "$measure" cycle 300 "${args[@]}" | sed "s/^/cycle $mode /"
      x1=$(ticks "$xvfb")
      echo "cycle $mode xserver_cpu_ms_per_frame $(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN {printf "%.2f", t * 1000 / hz / 300}')"
    done
  fi

  if [[ "$parts" == *" melt "* ]]; then
    x0=$(ticks "$xvfb")
    "$measure" melt | sed 's/^/melt /'
    x1=$(ticks "$xvfb")
    echo "melt xserver_cpu_ms $(awk -v t=$((x1 - x0)) -v hz="$hz" 'BEGIN {printf "%.0f", t * 1000 / hz}')"
  fi

  # The real program: scene 0 at depth 20, then 3001 cycling frames; measured over 10 s of cycling.
  # (Per cent of one core; at 60 frames a second, 10 % is 1.67 ms per frame.)
  if [[ "$parts" == *" hack "* ]]; then
    HOME="$work" "$hack" -root -scene 0 -depth 20 -cycle-frames 3000 &
    hack_pid=$!
    sleep 5  # the render is long done by then
    side_by_side "tavrin cycling" "$hack_pid" 10
    hack_pid=""
  fi

  # Beside it, on the same display: interference as the daemon starts it (its own defaults).
  if [[ "$parts" == *" interference "* ]]; then
    if [ -x "$interference" ]; then
      "$interference" -root &
      other_pid=$!
      sleep 3
      side_by_side "interference" "$other_pid" 10
      other_pid=""
    else
      echo "interference not measured: $interference is missing (Debian xscreensaver-data-extra)"
    fi
  fi

  # The whole show with the user's defaults (all 14 scenes shuffled, random depth, 1001 cycling
  # frames each, the melt between): the average from its start over TAVRIN_WHOLE_SECONDS.
  if [[ "$parts" == *" whole "* ]]; then
    HOME="$work" "$hack" -root &
    hack_pid=$!
    side_by_side "whole-show ${TAVRIN_WHOLE_SECONDS:-120}s" "$hack_pid" "${TAVRIN_WHOLE_SECONDS:-120}"
    hack_pid=""
  fi
done
