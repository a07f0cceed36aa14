#!/usr/bin/env bash
# Ending the show: moving the mouse never ends it; a key press ends the process within a second,
# and so, in a run of its own, does a mouse click (the left and, in a third run, the right button),
# and so does the system closing the window (WM_CLOSE: the unload path). Each run is looked at
# while the scene cycles (its log says when cycling has begun), where the show handles its input
# between frames. A second counts from the moment the input is given (show_input_ends_show).
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

# stop_run NAME MS COMMAND...: a show of scene 5 (depth 40, a long cycling run); the mouse wanders
# over it for a while without ending it, then COMMAND's input must end it within MS milliseconds.
stop_run() {
  local name="$1" limit="$2"
  shift 2
  show_prepare "$name"
  show_write_ini 5 0 40 1000
  export TAVRIN_LOG
  TAVRIN_LOG="$(e2e_winpath "$SHOW_DIR/show.log")"
  show_start /s
  show_cycling_log_line "$SHOW_DIR/show.log" >/dev/null
  local xy
  for xy in "100 100" "900 700" "512 384" "20 740" "1000 20" "512 384"; do
    # shellcheck disable=SC2086
    xdotool mousemove $xy
    sleep 0.25  # a mouse wandering at a human pace, not an event to wait for
  done
  show_expect_alive_for 1500
  local ms
  ms="$(show_input_ends_show "$limit" "$@")"
  echo "$name: the mouse moved without ending the show; '$*' ended it within ${ms} ms"
}

stop_run key 1000 xdotool key x
stop_run left-button 1000 xdotool click 1
stop_run right-button 1000 xdotool click 3
# The probe is a Wine program of its own: its start-up is left out as xdotool's is.
stop_run system-close 1000 show_probe close
