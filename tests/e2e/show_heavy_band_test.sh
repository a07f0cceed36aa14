#!/usr/bin/env bash
# A band that costs many seconds (the file's own scene: formula 27 with an exponent of 100000)
# does not make the show deaf: the window keeps handling input while the band computes, and a key,
# or in a second run a click, ends the process within a second, long before the band is done.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

heavy_run() {
  local name="$1"
  shift
  show_prepare "$name"
  show_heavy_params
  show_write_ini 99 0 50 100
  show_start /s
  sleep 4
  # A band is still computing: the last lines show the captured (black) desktop, not a picture.
  local shot bottom width height
  read -r width height < <(show_screen_size)
  shot="$(show_screenshot "show-heavy-$name")"
  bottom="$(show_pixel_count "$shot" "${width}x4+0+$((height - 4))" '#000000')"
  [ "$bottom" = "$((width * 4))" ] ||
    e2e_fail "$name: the whole picture was drawn after 4 s; the scene is not heavy enough to show anything"
  local ms
  ms="$(show_input_ends_show 1000 xdotool "$@")"
  echo "$name: 'xdotool $*' during a band of many seconds ended the show within ${ms} ms"
}

heavy_run key key x
heavy_run click click 1
