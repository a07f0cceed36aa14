#!/usr/bin/env bash
# A display change never ends the show. On a monitor whose resolution can change (the test's own
# Xephyr, resizeable, with Wine's XRandR on), the resolution goes from 1024 x 768 to 800 x 600 while
# the show runs, as a user would change it: the show goes on, its window covers the new screen, and
# the next scene is drawn at the new size, exactly as tavrin-render draws it at 800 x 600. Then a
# click ends the show.
#
# The steady moments to look are the "No frames to draw" boxes a 16-entry palette brings up after
# each scene (see show_picture_test.sh).
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

scene=3
depth=60
show_own_display display-change -resizeable 1024x768
[ "$(show_probe screen | tr -d '\r')" = "screen 1024 768" ] || e2e_fail "Wine does not see a 1024 x 768 screen"

show_prepare display-change
show_small_palette_params
show_write_ini "$scene" 0 "$depth" 100
"$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size 800x600 --scene "$scene" \
  --depth "$depth" --png "$SHOW_ARTIFACTS/display-change-expected.png" >/dev/null || e2e_fail "tavrin-render failed"

show_start /s
show_wait_window '"Tavrin"' 60 || e2e_fail "no 'No frames to draw' box for the first scene within 60 s"
# The resolution changes while the box of the first scene is up; the show hears of it there.
changed="$(show_probe mode 800 600 | tr -d '\r')"
[ "$changed" = "mode 800 600 0" ] || e2e_fail "Wine could not change the resolution: $changed"
[ "$(xdpyinfo | awk '/dimensions:/ {print $2}')" = 800x600 ] || e2e_fail "the X screen is not 800 x 600"
show_expect_alive_for 1000
show_answer_box
# The next scene, at the new size, ends in its own box.
show_wait_window '"Tavrin"' 60 || e2e_fail "no box for the scene after the change within 60 s"
kill -0 "$SHOW_PID" 2>/dev/null || e2e_fail "the display change ended the show"
window="$(show_viewable_window '"Tavrin_main"')" || e2e_fail "the show window went"
size="$(xwininfo -id "$window" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h}')"
[ "$size" = 800x600 ] || e2e_fail "the show window is $size after the change, not 800x600"
shot="$(show_steady_screenshot display-change-steady)"
differing="$(show_differing_outside_box "$shot" "$SHOW_ARTIFACTS/display-change-expected.png" display-change)"
[ "$differing" = 0 ] ||
  e2e_fail "the scene after the change differs from tavrin-render's at 800x600 in $differing pixels (see $SHOW_ARTIFACTS)"
show_answer_box
show_wait_goes_on display-change-after
ms="$(show_input_ends_show 1000 xdotool click 1)"
echo "1024x768 -> 800x600 during the show: it went on, its window and the next scene took the new size exactly; a click ended it within ${ms} ms"
