#!/usr/bin/env bash
# `Tavrin.scr /s` draws on the screen exactly the picture tavrin-render makes of the same scene at
# the screen's size, and what the system asks the window to repaint shows the desktop as it was
# captured before the window appeared (the scene is not kept).
#
# The steady moment to look: a parameter file with a 16-entry palette leaves colour cycling
# without room to shift, so the show puts up its "No frames to draw" box and the rendered picture
# stays on the screen behind it until the box is answered.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

scene=3
depth=60
read -r width height <<<"$(show_screen_size)"

show_prepare picture
show_small_palette_params
show_write_ini "$scene" 0 "$depth" 100
"$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size "${width}x${height}" --scene "$scene" \
  --depth "$depth" --png "$SHOW_ARTIFACTS/show-picture-expected.png" >/dev/null || e2e_fail "tavrin-render failed"

# Something on the desktop for the show to capture: a magenta field, gone again while the show runs.
show_probe_background paint 100 100 300 200 ff00ff 8000
show_start /s
show_wait_window '"Tavrin"' 60 || e2e_fail "no 'No frames to draw' box within 60 s"
shot="$(show_steady_screenshot show-picture-steady)"

# The box's own rectangle is left out of the comparison.
differing="$(show_differing_outside_box "$shot" "$SHOW_ARTIFACTS/show-picture-expected.png" show-picture)"
[ "$differing" = 0 ] || e2e_fail "the screen differs from tavrin-render's picture in $differing pixels (see $SHOW_ARTIFACTS)"
echo "the show drew scene $scene at depth $depth exactly as tavrin-render (${width}x${height}, the message box left out)"

# Once the paint field is gone, the show is asked to repaint a part that covered it and a part
# beside it (the probe returns when the show has painted).
e2e_wait_line "$SHOW_DIR/probe.out" '^gone' 8 >/dev/null
show_probe invalidate 150 150 300 100 | grep -q "^invalidated 1" || e2e_fail "could not ask the show window to repaint"
shot="$(show_steady_screenshot show-picture-repainted)"
magenta="$(show_pixel_count "$shot" 250x50+150+150 '#ff00ff')"
black="$(show_pixel_count "$shot" 50x100+400+150 '#000000')"
[ "$magenta" = 12500 ] || e2e_fail "the repainted part shows $magenta of 12500 pixels of the captured magenta field"
[ "$black" = 5000 ] || e2e_fail "the repainted part beside the field shows $black of 5000 pixels of the captured black desktop"
# Outside the repainted rectangle the scene stays.
differing="$(show_differing_outside_box "$shot" "$SHOW_ARTIFACTS/show-picture-expected.png" show-picture-after \
  -draw "rectangle 150,150 449,249")"
[ "$differing" = 0 ] || e2e_fail "the repaint changed $differing pixels outside the repainted rectangle"
echo "a repaint shows the desktop captured before the show, not the scene"

# The box is answered (Return presses its OK button); the show goes on with the melt and the next
# scene until a key ends it. Wine without a window manager takes a while to take a closed box down:
# the key is pressed once its X window is gone and the show draws again.
show_answer_box
show_wait_goes_on show-picture-after
ms="$(show_input_ends_show 1000 xdotool key space)"
echo "after the box, a key ended the show within ${ms} ms"
