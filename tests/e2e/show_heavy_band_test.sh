#!/usr/bin/env bash
# A band that costs many seconds (the file's own scene: formula 27 with an exponent of 100000)
# does not make the show deaf: the window keeps handling input while the band computes, and a key,
# or in a second run a click, ends the process within a second, long before the band is done.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

# top_line_drawn SHOT: the screen's top line (width: the caller's) holds something else than black.
top_line_drawn() { [ "$(show_pixel_count "$1" "${width}x1+0+0" '#000000')" != "$width" ]; }

heavy_run() {
  local name="$1"
  shift
  show_prepare "$name"
  show_heavy_params
  show_write_ini 99 0 50 100
  show_start /s
  # Once the first band (cheap) is on the screen, the second (costly) is being computed: its
  # lines, and every one below, still show the captured (black) desktop, not a picture.
  local shot width height
  read -r width height < <(show_screen_size)
  shot="$(show_wait_screen "show-heavy-$name" "the first band on the screen" top_line_drawn)"
  [ "$(show_pixel_count "$shot" "${width}x4+0+$((height - 4))" '#000000')" = "$((width * 4))" ] ||
    e2e_fail "$name: the whole picture was drawn with the first band; the scene is not heavy enough to show anything"
  local ms
  ms="$(show_input_ends_show 1000 xdotool "$@")"
  echo "$name: 'xdotool $*' during a band of many seconds ended the show within ${ms} ms"
}

heavy_run key key x
heavy_run click click 1
