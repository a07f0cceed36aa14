#!/usr/bin/env bash
# The show on two monitors: a 1280 x 720 primary and a 1024 x 768 monitor to its right (Xephyr
# with Xinerama, on the run's display, and a Wine prefix of this test's own whose X11 driver reads
# the monitors from Xinerama). The primary runs the show; the other monitor shows its own part of
# the desktop until the show's picture reaches it (for the whole show in a selection mode without
# scenes), then the same picture scaled to 1024 x 576, centred, black above and below. Moving the
# mouse over it does nothing; a click on it ends the show. A display-change notice with the layout
# unchanged leaves the show running.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

show_own_display monitors norandr 1280x720 1024x768
monitors="$(show_probe monitors | tr -d '\r')"
echo "$monitors"
[ "$monitors" = "$(printf 'monitors 2\nmonitor 0 0 1280 720 primary\nmonitor 1280 0 1024 768 other')" ] ||
  e2e_fail "Wine does not see the two monitors"

# check_second_monitor SHOT: black bars of 96 lines above and below the 1024 x 576 picture, and a
# picture between them (many colours, not the desktop; how many depends on the part of the palette
# cycling has reached, well over 100 in any case).
check_second_monitor() {
  local bar
  for bar in 1024x96+1280+0 1024x96+1280+672; do
    [ "$(show_pixel_count "$1" "$bar" '#000000')" = 98304 ] || e2e_fail "the bar $bar of the second monitor is not black"
  done
  local colours
  colours="$(convert "$1" -crop 1024x576+1280+96 +repage -format '%k' info:)"
  [ "$colours" -gt 100 ] || e2e_fail "the second monitor shows no picture ($colours colours)"
  colours="$(convert "$1" -crop 1280x720+0+0 +repage -format '%k' info:)"
  [ "$colours" -gt 100 ] || e2e_fail "the primary shows no picture ($colours colours)"
}

# 0. The desktop before the picture: coloured fields on the desktop, on both monitors (one in the
# second monitor's top bar, one low in its picture's place), captured as the show starts.
paint_desktop() {
  show_probe_background paint 1400 20 200 50 ff00ff 40000
  show_probe_background paint 1500 500 300 100 00ffff 40000
  show_probe_background paint 100 100 200 100 ffff00 40000
}
end_paint() {
  local p
  for p in "${SHOW_PROBE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  SHOW_PROBE_PIDS=()
  e2e_wait_for 10 "" "the paint windows gone" no_paint_windows
}
no_paint_windows() { [ -z "$(show_windows '"show-probe"')" ]; }
# count_colour SHOT GEOMETRY COLOUR EXPECTED WHAT
count_colour() {
  local n
  n="$(show_pixel_count "$1" "$2" "$3")"
  [ "$n" = "$4" ] || e2e_fail "$5: $n of $4 pixels of $3 in $2"
}
top_bar_black() { [ "$(show_pixel_count "$1" 1024x96+1280+0 '#000000')" = 98304 ]; }
second_shows_picture() { [ "$(convert "$1" -crop 1024x576+1280+96 +repage -format '%k' info:)" -gt 100 ]; }
# A selection mode without scenes: each monitor keeps its own part of the desktop for the whole show.
show_prepare monitors-desktop
show_write_ini 0 4 40 100  # 4: beyond the dialog's modes, no scene
paint_desktop
show_start /s
show_expect_alive_for 2000
shot="$(show_screenshot monitors-desktop)"
count_colour "$shot" 200x50+1400+20 '#ff00ff' 10000 "the second monitor's bar does not show its desktop"
count_colour "$shot" 300x100+1500+500 '#00ffff' 30000 "the second monitor's picture area does not show its desktop"
count_colour "$shot" 200x100+100+100 '#ffff00' 20000 "the primary does not show its desktop"
show_input_ends_show 1000 xdotool mousemove 1800 300 click 1 >/dev/null
# A scene whose bands take many seconds: once the first band has reached the second monitor (at the
# top of its picture: its top bar turns black), low in the picture its desktop stays.
show_prepare monitors-reaching
show_heavy_params
show_write_ini 99 0 50 100
show_start /s
shot="$(show_wait_screen monitors-reaching "the picture reached the second monitor's top bar" top_bar_black)"
count_colour "$shot" 300x100+1500+500 '#00ffff' 30000 "the second monitor lost its desktop before the picture reached there"
show_input_ends_show 1000 xdotool click 1 >/dev/null
end_paint
echo "the second monitor showed its own desktop until the picture reached it, for the whole show without scenes"

# 1. A still picture: with a palette too small to cycle, the show leaves the rendered scene behind
# its message box. The second monitor then holds the primary's picture, scaled: its top part
# matches the primary's top part (well above the box) shrunk by the same filter.
show_prepare monitors-still
show_small_palette_params
show_write_ini 0 0 40 100
show_start /s
show_wait_window '"Tavrin"' 60 || e2e_fail "no message box within 60 s"
show_viewable_window '"Tavrin_mirror"' >/dev/null || e2e_fail "no window on the second monitor"
shot="$(show_steady_screenshot monitors-still)"
check_second_monitor "$shot"
# (ImageMagick's -scale averages the covered area as the show does.)
convert "$shot" -crop 1280x180+0+0 +repage -scale 1024x144! "$SHOW_DIR/expected.png"
convert "$shot" -crop 1024x144+1280+96 +repage "$SHOW_DIR/mirror.png"
rmse="$(compare -metric RMSE "$SHOW_DIR/expected.png" "$SHOW_DIR/mirror.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)"
echo "second monitor against the primary shrunk: RMSE $rmse"
awk -v e="$rmse" 'BEGIN {exit !(e < 0.01)}' || e2e_fail "the second monitor's picture is not the primary's, scaled (RMSE $rmse)"
# The box holds the show's input; once it is answered (Return on its OK button, with the pointer
# over it: the display has no window manager to give it the keyboard), a click on the second
# monitor ends the show.
show_answer_box
show_wait_goes_on monitors-still-after
ms="$(show_input_ends_show 1500 xdotool mousemove 1800 400 click 1)"
echo "still picture: the second monitor shows it scaled; a click there ended the show within ${ms} ms"

# 2. The running show: the second monitor follows the colour cycling; the mouse wandering over it
# and a display-change notice leave the show running; a click there ends it.
show_prepare monitors-cycling
show_write_ini 0 0 40 1000
export TAVRIN_LOG
TAVRIN_LOG="$(e2e_winpath "$SHOW_DIR/show.log")"
show_start /s
# Cycling under way with its presenter settled (the log says which), and the second monitor,
# refreshed at a small share of the processor, caught up with the picture.
presenter="$(show_cycling_log_line "$SHOW_DIR/show.log" | tr -d '\r' | cut -d' ' -f2)"
e2e_log "cycling with $presenter"
first="$(show_wait_screen monitors-cycling-1 "the second monitor showed the cycling picture ($presenter)" second_shows_picture)"
check_second_monitor "$first"
convert "$first" -crop 1024x576+1280+96 +repage "$SHOW_DIR/mirror-1.png"
# mirror_followed SHOT: the second monitor's picture in SHOT moved on from the first's by more
# than 10000 pixels. The second monitor is refreshed at a small share of the processor, so on a
# busy machine the next refresh may take longer than a frame or two.
mirror_followed() {
  convert "$1" -crop 1024x576+1280+96 +repage "$SHOW_DIR/mirror-2.png"
  changed="$(compare -metric AE "$SHOW_DIR/mirror-1.png" "$SHOW_DIR/mirror-2.png" null: 2>&1 || true)"
  [ "${changed%% *}" -gt 10000 ] 2>/dev/null
}
second="$(show_wait_screen monitors-cycling-2 "the second monitor following the cycling ($presenter)" mirror_followed)"
check_second_monitor "$second"
changed="$(compare -metric AE "$SHOW_DIR/mirror-1.png" "$SHOW_DIR/mirror-2.png" null: 2>&1 || true)"
for xy in "1400 200" "2200 700" "1800 400" "1300 20"; do
  # shellcheck disable=SC2086
  xdotool mousemove $xy
  sleep 0.25  # a mouse wandering at a human pace
done
[ "$(show_probe displaychange | tr -d '\r')" = "displaychange 1" ] || e2e_fail "the display-change notice was not taken"
show_expect_alive_for 1000
show_viewable_window '"Tavrin_mirror"' >/dev/null || e2e_fail "the second monitor's window went after the notice"
ms="$(show_input_ends_show 1000 xdotool click 1)"
echo "cycling: the second monitor followed it ($changed pixels changed), moving the mouse and a display-change notice left it running, a click ended it within ${ms} ms"
