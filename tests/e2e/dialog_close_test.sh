#!/usr/bin/env bash
# Closing the settings dialog without saving: cancel (on mouse-down, right button too), and the
# close picture, which shows its pressed look while held and closes on the release even when the
# cursor has left it. Neither writes the ini file, also after settings were changed.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
dialog_attach

# Cancel with the right button, after choosing another scene.
dialog_prepare cancel
dialog_start
dialog_click 1 $(dialog_scene_button 9)
read -r cx cy <<<"$(dialog_cancel_button)"
xdotool mousemove --sync "$cx" "$cy" mousedown 3
dialog_wait_closed "after pressing cancel (the button still held)"  # acts on the press itself
xdotool mouseup 3
[ ! -e "$DIALOG_DIR/Tavrin.ini" ] || e2e_fail "cancel wrote the ini file"

# The close picture: press, move off it, release elsewhere.
dialog_prepare close-picture
dialog_start
dialog_click 1 $(dialog_way_label 1)
read -r cx cy <<<"$(dialog_close_picture)"
xdotool mousemove --sync "$cx" "$cy" mousedown 1
sleep 0.5
dialog_screenshot dialog-close-pressed
# The pressed look (tinted blue) is showing: the picture's middle is bluer than it is red.
pixel="$(convert "$DIALOG_ARTIFACTS/dialog-close-pressed.png" -format '%[fx:int(255*p{462,8}.b)] %[fx:int(255*p{462,8}.r)]' info:)"
read -r blue red <<<"$pixel"
[ "$blue" -gt "$((red + 40))" ] || e2e_fail "the close picture does not look pressed (blue $blue, red $red)"
dialog_still_open "while the close picture is held"
xdotool mousemove --sync "$((cx - 200))" "$((cy + 300))"
sleep 0.3
dialog_still_open "after moving off the held close picture"
xdotool mouseup 1
dialog_wait_closed "after releasing the close picture away from it"
[ ! -e "$DIALOG_DIR/Tavrin.ini" ] || e2e_fail "the close picture wrote the ini file"
echo "dialog close: cancel and the close picture close without writing"
