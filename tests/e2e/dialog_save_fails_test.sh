#!/usr/bin/env bash
# A save that cannot be written must not pass for a success: with the ini file's name taken by a
# folder both beside the program and in the user's own settings folder (where OK turns when the
# program's folder refuses), OK (here with the right button) tells the user in a message box where
# it could not write, and the dialog stays open with the user's choices, so cancel still leaves it.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
e2e_attach
user_dir="$(dialog_user_settings_folder)"
trap 'dialog_end; rm -rf "$user_dir"; e2e_end_test' EXIT

dialog_prepare save-fails
mkdir "$DIALOG_DIR/Tavrin.ini"
rm -rf "$user_dir"
mkdir -p "$user_dir/Tavrin.ini"
dialog_start
dialog_click 1 $(dialog_scene_button 5)
dialog_click 3 $(dialog_ok_button)

box=""
for i in $(seq 1 100); do
  box="$(dialog_windows '"Tavrin"' | head -n1)"
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || e2e_fail "no message box after a save that could not be written"
sleep 0.5
dialog_still_open "behind the message box"
info="$(xwininfo -id "$box")"
bx="$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
by="$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
bw="$(awk '/Width:/ {print $2}' <<<"$info")"
bh="$(awk '/Height:/ {print $2}' <<<"$info")"
import -window root -crop "${bw}x${bh}+${bx}+${by}" +repage "$DIALOG_ARTIFACTS/dialog-save-failed.png" 2>/dev/null || true

# Dismiss the message: the dialog is still there and the folder is untouched.
xdotool mousemove --sync "$((bx + bw / 2))" "$((by + bh / 2))"
xdotool key Return
for i in $(seq 1 50); do [ -z "$(dialog_windows '"Tavrin"')" ] && break; sleep 0.1; done
[ -z "$(dialog_windows '"Tavrin"')" ] || e2e_fail "the message box did not go with Enter"
dialog_still_open "after the message box"
[ -d "$DIALOG_DIR/Tavrin.ini" ] || e2e_fail "the folder in the ini file's place changed"
[ -d "$user_dir/Tavrin.ini" ] && [ -z "$(ls -A "$user_dir/Tavrin.ini")" ] ||
  e2e_fail "the folder in the per-user ini file's place changed"
dialog_click 1 $(dialog_cancel_button)
dialog_wait_closed "cancel after the failed save"
echo "dialog save fails: the user is told, the dialog stays open"
