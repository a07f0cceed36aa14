#!/usr/bin/env bash
# The cursor: `Tavrin.scr /s` hides it while the show runs; an empty command line (the show
# started by hand) leaves it alone. Looked at from inside Wine: the cursor state of the show's
# input, the foreground one while the show window is in front.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

# cursor_run NAME EXPECTED [ARG]: the cursor state seen during a show started with ARG.
cursor_run() {
  show_prepare "$1"
  show_write_ini 5 0 40 1000
  show_start "${@:3}"
  sleep 1
  local seen
  seen="$(show_probe cursor | tr -d "\r")"
  grep -qx 'foreground Tavrin_main' <<<"$seen" || e2e_fail "$1: the show window is not in front ($seen)"
  grep -qx "cursor $2" <<<"$seen" || e2e_fail "$1: expected the cursor $2, probe saw: $seen"
  show_input_ends_show 1000 xdotool key x >/dev/null
  echo "$1: cursor $2 during the show"
}

cursor_run with-s hidden /s
cursor_run empty-command-line showing
