#!/usr/bin/env bash
# Colour cycling on the graphics card with two monitors (a 1280 x 720 primary and a 1024 x 768
# monitor to its right, Xephyr with Xinerama): the card shows every frame on the other monitor
# too, scaled to 1024 x 576 as the CPU path's mirrors scale it, black bars above and below. Frame
# K there is tavrin-render's --frame K --frame-scale 1024x576 exactly, while the card shows it and
# after the run, when the other monitor's own window holds the last frame for the melt.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/show_common.sh"
show_attach
show_own_display gpu-monitors norandr 1280x720 1024x768
show_prepare gpu-monitors
log="$SHOW_DIR/tavrin.log"
scene=3
depth=60

# expected FRAME [SCALE]: tavrin-render's frame at the primary's size, or scaled to SCALE.
expected() {
  local out="$SHOW_ARTIFACTS/gpu-monitors-frame-$1${2:+-$2}.png"
  [ -f "$out" ] || "$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size 1280x720 \
    --scene "$scene" --depth "$depth" --frame "$1" "$out" ${2:+--frame-scale "$2"} >/dev/null ||
    e2e_fail "tavrin-render --frame $1 failed"
  echo "$out"
}

# differing SHOT GEOMETRY EXPECTED: pixels of the region that differ from the expected picture.
differing() {
  convert "$1" -crop "$2" +repage "$SHOW_ARTIFACTS/gpu-monitors-region.png"
  compare -metric AE "$SHOW_ARTIFACTS/gpu-monitors-region.png" "$3" null: 2>&1 || true
}

# expect_frame K NAME: both monitors come to show frame K exactly, the bars black.
expect_frame() {
  local shot primary other i bar
  for i in $(seq 1 30); do
    sleep 1
    shot="$(show_screenshot "gpu-monitors-$2")"
    primary="$(differing "$shot" 1280x720+0+0 "$(expected "$1")")"
    other="$(differing "$shot" 1024x576+1280+96 "$(expected "$1" 1024x576)")"
    [ "$primary" = 0 ] && [ "$other" = 0 ] && break
  done
  [ "$primary" = 0 ] || e2e_fail "$2: the primary differs from frame $1 in $primary pixels"
  [ "$other" = 0 ] || e2e_fail "$2: the other monitor differs from frame $1 scaled in $other pixels"
  for bar in 1024x96+1280+0 1024x96+1280+672; do
    [ "$(show_pixel_count "$shot" "$bar" '#000000')" = 98304 ] || e2e_fail "$2: the bar $bar is not black"
  done
}

# run_show CYCLE HOLD NAME: a fresh show on the card, cycling CYCLE frames, held at frame HOLD.
run_show() {
  rm -f "$log"
  show_write_ini "$scene" 0 "$depth" "$1"
  export TAVRIN_LOG="$(e2e_winpath "$log")" TAVRIN_PRESENTER=gpu TAVRIN_HOLD_CYCLE_FRAME="$2"
  show_start /s
}

# While the card shows the frames: frame 9 on both monitors.
run_show 200 9
line="$(show_cycling_log_line "$log")"
echo "$line"
[[ "$line" == "cycling presenter=gpu "*" mirrors=1 mirrors_on_card=1"* ]] ||
  e2e_fail "the card does not show the other monitor's frames: '$line'"
expect_frame 9 held
echo "the card: frame 9 on both monitors exactly as tavrin-render draws and scales it"
show_end_by_key

# A run of 12 frames: after it, with the card's windows gone, both monitors hold frame 11.
run_show 11 11
expect_frame 11 last
echo "after the run both monitors hold the last frame (11) exactly"
show_end_by_key
