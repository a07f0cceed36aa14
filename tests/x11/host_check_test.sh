#!/usr/bin/env bash
# The X host, call by call, against the in-memory host of the tests and tavrin-render: after every
# surface, transfer, copy onto the window, run of cycling frames, block move, deletion, server-side
# clearing (an Expose) and new window size, the window's pixels as the server has them are the
# in-memory window's. On the root window and on windows of 24 and 32 bits, with MIT-SHM and with
# plain XPutImage. Cycling frames go straight into the host's images where the window stores the
# show's pixels as they are (24 bits of colour in 32-bit pixels: the root window and the 24-bit
# one), and never where it needs alpha set (the 32-bit window).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
check="${TAVRIN_X11_HOST_CHECK:?TAVRIN_X11_HOST_CHECK is not set}"

# The root window check needs a screen of the check's size; windows of their own grow up to 200x150.
# check WHAT DIRECT ARGS...: the check passes, with (DIRECT yes) or without (no) direct frames.
check() {
  local what="$1" direct="$2" out
  shift 2
  out="$("$check" "$@")" || { echo "$out"; x11_fail "$what"; }
  echo "$out" | tail -n 2
  local frames
  frames="$(echo "$out" | sed -n 's/^direct frames //p')"
  if [ "$direct" = yes ]; then
    [ "${frames:-0}" -gt 0 ] || x11_fail "$what: no cycling frame went straight into the host's memory"
  else
    [ "${frames:-0}" -eq 0 ] || x11_fail "$what: $frames cycling frames went straight into memory that needs alpha"
  fi
}
x11_start_xvfb 160x120
check "root window, MIT-SHM" yes root
x11_start_xvfb 320x240
check "32-bit window, MIT-SHM" no 32
check "24-bit window, MIT-SHM" yes 24
check "24-bit window, XPutImage" yes 24 noshm
x11_start_xvfb 160x120 -extension MIT-SHM
check "root window, a server without MIT-SHM" yes root
