#!/usr/bin/env bash
# `tavrin -root` draws on the root window exactly the picture tavrin-render makes of the same scene
# and depth, through MIT-SHM where the server offers it and through XPutImage where it does not; a
# part of the screen uncovered again is repainted from the picture; its shared memory is marked for
# removal while it runs and gone when SIGTERM has ended it. A display of 16 bits is refused.
#
# The steady moment to look: with TAVRIN_HOLD_PICTURE=1 the finished picture stays on the screen
# instead of going on to colour cycling.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin

scene=3
depth=40
want="$X11_WORK/want.png"
x11_render "$want" --size 320x240 --scene "$scene" --depth "$depth"

for server in shm plain; do
  if [ "$server" = shm ]; then
    x11_start_xvfb 320x240
  else
    x11_start_xvfb 320x240 -extension MIT-SHM
  fi
  TAVRIN_HOLD_PICTURE=1 x11_hack -root -scene "$scene" -depth "$depth"
  x11_wait_picture "$want" "root-$server" 60
  echo "$server: the root window shows scene $scene at depth $depth exactly as tavrin-render"

  segments="$(x11_segments "$HACK_PID")"
  if [ "$server" = shm ]; then
    [ -n "$segments" ] || x11_fail "$server: tavrin made no shared-memory segment although the server offers MIT-SHM"
    ! grep -qv ' dest$' <<<"$segments" || x11_fail "$server: a segment is not marked for removal: $segments"
    echo "$server: its shared memory is marked for removal while attached ($(wc -l <<<"$segments") segment)"
  else
    [ -z "$segments" ] || x11_fail "$server: tavrin made shared memory without MIT-SHM: $segments"
  fi

  # A window over part of the screen for a moment: while there it shows; once gone, the picture
  # is back from tavrin's frame (the root window's own background would be the server's pattern).
  : >"$X11_WORK/cover.out"
  "$TAVRIN_X11_HELPER" cover 100 80 120 60 1500 >"$X11_WORK/cover.out" &
  cover=$!
  x11_track "$cover"
  for i in $(seq 1 100); do grep -q covered "$X11_WORK/cover.out" && break; sleep 0.05; done
  covered="$(x11_count_colour "$(x11_screenshot "root-$server-covered" 120x60+100+80)" '#ff00ff')"
  [ "$covered" = 7200 ] || x11_fail "$server: the covering window shows only $covered of 7200 pixels"
  wait "$cover"
  x11_wait_picture "$want" "root-$server-uncovered" 10
  echo "$server: the uncovered part was repainted from the picture"

  kill -TERM "$HACK_PID"
  x11_wait_gone "$HACK_PID" 5 || x11_fail "$server: SIGTERM did not end tavrin within 5 s"
  x11_collect "$HACK_PID"
  [ "$X11_STATUS" = 0 ] || x11_fail "$server: tavrin ended with status $X11_STATUS after SIGTERM"
  [ -z "$(x11_segments "$HACK_PID")" ] || x11_fail "$server: shared memory outlived tavrin"
  [ ! -s "$X11_HACK_ERR" ] || x11_fail "$server: tavrin wrote to standard error: $(cat "$X11_HACK_ERR")"
  echo "$server: SIGTERM ended it with status 0, no shared memory left"
done

# A visual the show cannot draw with: a clear message and status 1, nothing else.
x11_start_xvfb 320x240x16
x11_hack -root -scene "$scene"
x11_wait_gone "$HACK_PID" 10 || x11_fail "tavrin kept running on a 16-bit display"
x11_collect "$HACK_PID"
[ "$X11_STATUS" = 1 ] || x11_fail "tavrin on a 16-bit display ended with status $X11_STATUS, not 1"
grep -q "24- or 32-bit TrueColor visual" "$X11_HACK_ERR" ||
  x11_fail "no word of the visual on a 16-bit display: $(cat "$X11_HACK_ERR")"
echo "16-bit display: $(cat "$X11_HACK_ERR")"
