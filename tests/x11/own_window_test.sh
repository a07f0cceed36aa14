#!/usr/bin/env bash
# `tavrin` (or `tavrin -window`) opens a window of its own, "Tavrin", and draws tavrin-render's
# picture in it; q and Esc end it, and so does closing the window (WM_DELETE_WINDOW, as a window
# manager's close box sends it); other keys and mouse buttons do not.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
x11_start_xvfb 800x600

# own_window: the id of tavrin's window (waits up to 10 s for it).
own_window() {
  local i id
  for i in $(seq 1 100); do
    id="$(xwininfo -root -children 2>/dev/null | awk '/"Tavrin"/ {print $1; exit}')"
    if [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  x11_fail "no window \"Tavrin\" on the screen"
}

# ends_by WHAT COMMAND...: COMMAND ends tavrin within 5 s, with status 0.
ends_by() {
  local what="$1"
  shift
  "$@"
  x11_wait_gone "$HACK_PID" 5 || x11_fail "$what did not end tavrin"
  x11_collect "$HACK_PID"
  [ "$X11_STATUS" = 0 ] || x11_fail "tavrin ended with status $X11_STATUS after $what"
  echo "$what ended it"
}

x11_render "$X11_WORK/want.png" --size 640x480 --scene 0 --depth 20
TAVRIN_HOLD_PICTURE=1 x11_hack -scene 0 -depth 20
window="$(own_window)"
x11_wait_picture "$X11_WORK/want.png" own-window 60 640x480+0+0
echo "its own window $window shows the picture at 640x480"

# The pointer in the window gives it the keyboard (no window manager here).
xdotool mousemove 200 200
xdotool key x click 1 click 3
sleep 0.5
kill -0 "$HACK_PID" 2>/dev/null || x11_fail "a key other than q or Esc, or a mouse button, ended tavrin"
echo "x and the mouse buttons left it running"
ends_by "q" xdotool key q

# The next ones while the show runs on: bands, cycling, melt.
x11_hack -window -scene 2 -depth 20 -cycle-frames 3000
own_window >/dev/null
sleep 1
ends_by "Esc" xdotool key Escape

x11_hack -scene 2 -depth 20
window="$(own_window)"
sleep 1
ends_by "closing the window" "$TAVRIN_X11_HELPER" close "$window"
