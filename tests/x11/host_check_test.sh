#!/usr/bin/env bash
# The X host, call by call, against the in-memory host of the tests and tavrin-render: after every
# surface, transfer, copy onto the window, run of cycling frames, block move, deletion, server-side
# clearing (an Expose) and new window size, the window's pixels as the server has them are the
# in-memory window's. On the root window and on windows of 24 and 32 bits, with MIT-SHM and with
# plain XPutImage.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
check="${TAVRIN_X11_HOST_CHECK:?TAVRIN_X11_HOST_CHECK is not set}"

# The root window check needs a screen of the check's size; windows of their own grow up to 200x150.
x11_start_xvfb 160x120
"$check" root || x11_fail "root window, MIT-SHM"
x11_start_xvfb 320x240
"$check" 32 || x11_fail "32-bit window, MIT-SHM"
"$check" 24 noshm || x11_fail "24-bit window, XPutImage"
x11_start_xvfb 160x120 -extension MIT-SHM
"$check" root || x11_fail "root window, a server without MIT-SHM"
