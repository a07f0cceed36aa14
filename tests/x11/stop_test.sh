#!/usr/bin/env bash
# SIGTERM and SIGINT end tavrin at once, even in the middle of a band that costs many seconds (the
# parameter file's own scene: formula 27 with an exponent of 100000), and during colour cycling;
# no shared memory outlives it. The settings and the parameter file come from ~/.config/tavrin.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
x11_start_xvfb 320x240

config="$X11_WORK/home/.config/tavrin"
mkdir -p "$config"
tools="${TAVRIN_TOOLS_DIR:?TAVRIN_TOOLS_DIR is not set}"
"$tools/tavrin-params" dump "${TAVRIN_BINARY_DIR:?}/data/Tavrin.fs1" >"$X11_WORK/shipped.json"
python3 - "$X11_WORK/shipped.json" "$X11_WORK/heavy.json" <<'EOF'
import json, sys
params = json.load(open(sys.argv[1]))
params.update({"FormulaId": 27, "P1Re": 100000, "P1Im": 0, "XMin": -1.5, "XMax": 1.5, "YMin": -1.125, "YMax": 1.125})
json.dump(params, open(sys.argv[2], "w"))
EOF
"$tools/tavrin-params" build "$X11_WORK/heavy.json" "$config/Tavrin.fs1" >/dev/null
# Scene 99 keeps the parameter file's own; selection mode 0, depth 50, random depth off.
printf '[Section]\r\n\x91\x49\x91\xf0=99\r\n\x91\x49\x91\xf0\x95\xfb\x96\x40=0\r\n' >"$config/Tavrin.ini"
printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab=50\r\n\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa=0\r\n' \
  >>"$config/Tavrin.ini"

# stop_within LIMIT_MS SIGNAL WHAT: the signal ends tavrin within the limit, with status 0 and no
# shared memory left; prints how long it took.
stop_within() {
  local limit="$1" signal="$2" what="$3" ms
  kill -"$signal" "$HACK_PID"
  x11_wait_gone "$HACK_PID" 10 || x11_fail "$what: SIG$signal did not end tavrin within 10 s"
  ms="$X11_GONE_MS"
  [ "$ms" -le "$limit" ] || x11_fail "$what: SIG$signal took $ms ms to end tavrin"
  x11_collect "$HACK_PID"
  [ "$X11_STATUS" = 0 ] || x11_fail "$what: tavrin ended with status $X11_STATUS after SIG$signal"
  [ -z "$(x11_segments "$HACK_PID")" ] || x11_fail "$what: shared memory outlived tavrin"
  echo "$what: SIG$signal ended tavrin within $ms ms, status 0, no shared memory left"
}

for signal in TERM INT; do
  x11_hack -root
  sleep 2
  kill -0 "$HACK_PID" 2>/dev/null || x11_fail "tavrin ended by itself: $(cat "$X11_HACK_ERR")"
  # The first band is still computing: the top lines are the black backdrop.
  black="$(x11_count_colour "$(x11_screenshot "stop-heavy-$signal" 320x4+0+0)" '#000000')"
  [ "$black" = 1280 ] || x11_fail "the first band was already drawn after 2 s; the scene is not heavy enough to show anything"
  [ -n "$(x11_segments "$HACK_PID")" ] || x11_fail "no shared memory to watch"
  stop_within 1000 "$signal" "a band of many seconds"
done

# During colour cycling (scene 0 at depth 20 is drawn in a moment; 3001 frames take 50 s).
x11_hack -root -scene 0 -depth 20 -cycle-frames 3000
sleep 2
kill -0 "$HACK_PID" 2>/dev/null || x11_fail "tavrin ended by itself: $(cat "$X11_HACK_ERR")"
stop_within 1000 TERM "colour cycling"
