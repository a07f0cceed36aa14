#!/usr/bin/env bash
# `tavrin -window-id ID` draws into a window another program made, on a 32-bit (ARGB) visual and on
# a 24-bit one, exactly tavrin-render's picture at the window's size; when the window gets a new
# size, a new scene is drawn at that size; when the window goes, tavrin ends. An id that names no
# window is refused with a clear message.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
x11_start_xvfb 400x300

scene=7
depth=30

# make_window DEPTH WxH: a window of x11-window-helper at (10, 10); sets WINDOW and MAKER.
make_window() {
  : >"$X11_WORK/maker.out"
  "$TAVRIN_X11_HELPER" make "$2" "$1" >"$X11_WORK/maker.out" &
  MAKER=$!
  x11_track "$MAKER"
  local i
  for i in $(seq 1 100); do
    WINDOW="$(awk '/^window / {print $2}' "$X11_WORK/maker.out")"
    [ -n "$WINDOW" ] && return 0
    sleep 0.1
  done
  x11_fail "x11-window-helper made no window"
}

for bits in 32 24; do
  make_window "$bits" 200x150
  x11_render "$X11_WORK/want-200.png" --size 200x150 --scene "$scene" --depth "$depth"
  TAVRIN_HOLD_PICTURE=1 x11_hack -window-id "$WINDOW" -scene "$scene" -depth "$depth"
  x11_wait_picture "$X11_WORK/want-200.png" "window-id-$bits-200x150" 60 200x150+10+10
  echo "depth $bits: window $WINDOW of another program shows the picture at 200x150"

  if [ "$bits" = 32 ]; then
    # A smaller window, then a larger one: each time a new scene at the new size.
    for size in 160x120 240x180; do
      x11_render "$X11_WORK/want-$size.png" --size "$size" --scene "$scene" --depth "$depth"
      "$TAVRIN_X11_HELPER" resize "$WINDOW" "${size%x*}" "${size#*x}"
      x11_wait_picture "$X11_WORK/want-$size.png" "window-id-$bits-$size" 60 "$size+10+10"
      echo "depth $bits: after the resize to $size the picture is drawn anew at $size"
    done
  fi

  # The window's program ends, its window goes: so does tavrin.
  kill "$MAKER"
  x11_wait_gone "$HACK_PID" 5 || x11_fail "depth $bits: tavrin outlived the window it drew into"
  x11_collect "$HACK_PID"
  [ "$X11_STATUS" = 0 ] || x11_fail "depth $bits: tavrin ended with status $X11_STATUS when its window went"
  echo "depth $bits: the window went, tavrin ended with status 0"
done

x11_hack -window-id 0x7ffffff
x11_wait_gone "$HACK_PID" 10 || x11_fail "tavrin kept running for a window that does not exist"
x11_collect "$HACK_PID"
[ "$X11_STATUS" = 1 ] || x11_fail "tavrin for a missing window ended with status $X11_STATUS, not 1"
grep -q "there is no window 0x7ffffff" "$X11_HACK_ERR" || x11_fail "unclear message: $(cat "$X11_HACK_ERR")"
echo "a missing window: $(cat "$X11_HACK_ERR")"
