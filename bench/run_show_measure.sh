#!/usr/bin/env bash
# Figures of the real show window under Wine on a virtual display, at the screen sizes given:
# colour cycling's frames per second beside its CPU time per frame and share of one core (the
# program's own, its show thread's and the X server's) with the CPU path and with the graphics
# card, the melt's pace and CPU time, how fast a key or a click ends the show during a band of
# many seconds and during the deepest scene, and (part "whole", not run unless asked) the real
# Tavrin.scr's whole show with the user's defaults (render, cycling, melt) averaged over
# TAVRIN_WHOLE_SECONDS (default 120).
#
#   bash bench/run_show_measure.sh [LAYOUT ...]  (default 1920x1080 3840x2160)
#
# A layout WxH is one Xvfb screen. x:WxH[,WxH...] is Xephyr (on an Xvfb) with one monitor per size,
# side by side, the first the primary, and a Wine prefix that reads them from Xinerama: with two
# sizes the cycling figures include keeping the second monitor's copy of the picture up to date
# (compare x:1920x1080 with x:1920x1080,1024x768 for what the second monitor costs).
#
# Environment: TAVRIN_WIN64_DIR (default build/windows-x64) with measure/tavrin-show-measure.exe,
# TAVRIN_E2E_DISPLAY (default :42) for the Xvfb it starts, TAVRIN_E2E_XEPHYR_DISPLAY (default the
# number after it) for Xephyr, TAVRIN_MEASURE (default "cycle melt latency"; "whole" as well) for
# the parts to run, TAVRIN_MEASURE_PRESENTERS (default "cpu gpu") for the presenters cycling runs
# with. Every part prints the load average beside it.
# Not a test: it prints figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib.sh"
win64="${TAVRIN_WIN64_DIR:-$root/build/windows-x64}"
program="$win64/measure/tavrin-show-measure.exe"
[ -f "$program" ] || e2e_fail "no $program: build the windows-x64 preset"
display="${TAVRIN_E2E_DISPLAY:-:42}"
E2E_DISPLAY="$display"
xephyr_display="$(e2e_xephyr_display)"
parts=" ${TAVRIN_MEASURE:-cycle melt latency} "
work="$(mktemp -d /tmp/tavrin-measure.XXXXXX)"
xvfb=""
xephyr=""
stop_servers() {
  local p
  for p in "$work/prefix" "$work/prefix-xephyr"; do
    if [ -d "$p" ]; then WINEPREFIX="$p" wineserver -k 2>/dev/null || true; fi
  done
  for p in $xephyr $xvfb; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  xephyr=""
  xvfb=""
}
finish() {
  stop_servers
  rm -rf "$work"
}
trap finish EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
load() { cut -d' ' -f1-3 /proc/loadavg | tr ' ' /; }
# prefix_wineserver: the wineserver of $WINEPREFIX (its folder is named after the prefix's device
# and inode), for its share of the whole show; empty when there is none.
prefix_wineserver() {
  local dir p
  dir="server-$(printf '%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
  for p in $(pgrep -x 'wineserver(64)?' || true); do
    [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$dir" ] && { echo "$p"; return; }
  done
}
ms_now() { echo $(($(date +%s%N) / 1000000)); }

# wait_ready FILE PID: until the program says "ready".
wait_ready() {
  local i
  for i in $(seq 1 600); do
    grep -q '^ready' "$1" 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || e2e_fail "the program ended before it was ready"
    sleep 0.1
  done
  e2e_fail "the program was not ready within 60 s"
}

# stop_and_time PID COMMAND...: prints the ms from the input to the process being gone.
stop_and_time() {
  local pid="$1" start
  shift
  start=$(ms_now)
  "$@"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
  echo $(($(ms_now) - start))
}

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
for size in "${sizes[@]}"; do
  stop_servers
  case "$size" in
    x:*)
      IFS=, read -ra heads <<<"${size#x:}"
      host_w=0
      host_h=0
      for head in "${heads[@]}"; do
        host_w=$((host_w + ${head%x*}))
        host_h=$((${head#*x} > host_h ? ${head#*x} : host_h))
      done
      e2e_start_xvfb "$display" "${host_w}x${host_h}"
      xvfb="$E2E_XVFB_PID"
      DISPLAY="$display" e2e_start_xephyr "$xephyr_display" "${heads[@]}"
      xephyr="$E2E_XEPHYR_PID"
      server="$xephyr"
      export DISPLAY="$xephyr_display"
      if [ ! -d "$work/prefix-xephyr" ]; then
        e2e_make_prefix "$work/prefix-xephyr"
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
        wineserver -k 2>/dev/null || true
      fi
      export WINEPREFIX="$work/prefix-xephyr"
      ;;
    *)
      e2e_start_xvfb "$display" "$size"
      xvfb="$E2E_XVFB_PID"
      server="$xvfb"
      export DISPLAY="$display"
      [ -d "$work/prefix" ] || e2e_make_prefix "$work/prefix"
      export WINEPREFIX="$work/prefix"
      ;;
  esac
  e2e_wine_env
  wineserver -p 2>/dev/null || true
  echo "== $size"

  if [[ "$parts" == *" cycle "* ]]; then
    # Colour cycling: 300 frames with each presenter.
    for presenter in ${TAVRIN_MEASURE_PRESENTERS:-cpu gpu}; do
      x0=$(cpu_ticks "$server")
      TAVRIN_PRESENTER="$presenter" wine "$program" cycle 300 | tr -d '\r' | sed "s/^/cycle-$presenter /"
      x1=$(cpu_ticks "$server")
      echo "cycle-$presenter xserver_cpu_ms_per_frame $(awk -v t=$((x1 - x0)) 'BEGIN {printf "%.2f", t * 10 / 300}')"
    done
  fi

  if [[ "$parts" == *" melt "* ]]; then
    # The melt, twice, then a key.
    wine "$program" melt >"$work/melt.out" 2>&1 &
    pid=$!
    wait_ready "$work/melt.out" "$pid"
    for i in $(seq 1 100); do [ "$(grep -c '^melt_ms' "$work/melt.out")" -ge 2 ] && break; sleep 0.2; done
    echo "melt key_to_gone_ms $(stop_and_time "$pid" xdotool key x)"
    tr -d '\r' <"$work/melt.out" | grep -v '^ready' | sed 's/^/melt /'
  fi

  if [[ "$parts" == *" whole "* ]]; then
    # The real program with the user's defaults (no ini file: all 14 scenes shuffled, random depth,
    # 1001 cycling frames each, the melt between), from its start; the share of one core of the
    # program, the prefix's wineserver and the X server, and their sum.
    seconds="${TAVRIN_WHOLE_SECONDS:-120}"
    mkdir -p "$work/whole"
    cp "$win64/Tavrin.scr" "$win64/Tavrin.fs1" "$work/whole/"
    rm -f "$work/whole/Tavrin.ini"
    before="$(load)"
    wineserver_pid="$(prefix_wineserver)"
    w0=$([ -n "$wineserver_pid" ] && cpu_ticks "$wineserver_pid" || echo 0)
    x0=$(cpu_ticks "$server")
    (cd "$work/whole" && exec wine "$work/whole/Tavrin.scr" /s) >"$work/whole.out" 2>&1 &
    pid=$!
    sleep "$seconds"
    p1=$(cpu_ticks "$pid")
    w1=$([ -n "$wineserver_pid" ] && cpu_ticks "$wineserver_pid" || echo 0)
    x1=$(cpu_ticks "$server")
    xdotool key x
    for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "whole-show ${seconds}s tavrin_cpu_percent $(awk -v t="$p1" -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')" \
      "wineserver_cpu_percent $(awk -v t=$((w1 - w0)) -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')" \
      "xserver_cpu_percent $(awk -v t=$((x1 - x0)) -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')" \
      "total_percent $(awk -v t=$((p1 + w1 - w0 + x1 - x0)) -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')" \
      "load_average $before..$(load)"
  fi

  # A band of many seconds (formula 27, exponent 100000): a key, then in a second run a click.
  [[ "$parts" == *" latency "* ]] || continue
  # Then the deepest of the 14 scenes (13: 700 steps whatever the depth) at the deepest setting.
  for run in "heavy-band latency 100000" "scene-13 latency-scene 13 200"; do
    for input in "key x" "click 1"; do
      # shellcheck disable=SC2086
      wine "$program" ${run#* } >"$work/latency.out" 2>&1 &
      pid=$!
      wait_ready "$work/latency.out" "$pid"
      sleep 3
      # shellcheck disable=SC2086
      gone=$(stop_and_time "$pid" xdotool $input)
      echo "${run%% *} ${input%% *} input_to_gone_ms $gone"
      tr -d '\r' <"$work/latency.out" | grep -v '^ready' | sed "s/^/${run%% *} ${input%% *} /"
    done
  done
done
