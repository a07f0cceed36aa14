#!/usr/bin/env bash
# Dragging the settings dialog by its title strip: the window moves by exactly the cursor's
# movement, also when the cursor runs far outside the strip while the button is held; the right
# button does not drag. Then the same at 144 DPI (a Wine prefix of its own), where the dialog is
# laid out one and a half times as large and must still follow the cursor pixel for pixel.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
dialog_attach

# drag_test NAME: opens the dialog in the current WINEPREFIX, drags it, shoots it, cancels it.
drag_test() {
  dialog_prepare "$1"
  dialog_start
  local x0=$DIALOG_X y0=$DIALOG_Y sx sy
  read -r sx sy <<<"$(dialog_title_strip)"

  # Right button: no move.
  xdotool mousemove --sync "$sx" "$sy" mousedown 3
  xdotool mousemove --sync "$((sx + 40))" "$((sy + 40))"
  xdotool mouseup 3
  sleep 0.3
  dialog_geometry
  [ "$DIALOG_X,$DIALOG_Y" = "$x0,$y0" ] || e2e_fail "a right-button drag moved the window to ($DIALOG_X, $DIALOG_Y)"

  # Left button: a few steps, one of them a jump far below the strip, then back up.
  xdotool mousemove --sync "$sx" "$sy" mousedown 1
  xdotool mousemove --sync "$((sx + 30))" "$((sy + 10))"
  xdotool mousemove --sync "$((sx - 150))" "$((sy + 220))"
  xdotool mousemove --sync "$((sx - 97))" "$((sy + 61))"
  sleep 0.3
  dialog_geometry
  [ "$DIALOG_X,$DIALOG_Y" = "$((x0 - 97)),$((y0 + 61))" ] ||
    e2e_fail "while dragging the window is at ($DIALOG_X, $DIALOG_Y), want ($((x0 - 97)), $((y0 + 61)))"
  xdotool mouseup 1
  sleep 0.3
  # After the release the cursor moves freely again.
  xdotool mousemove --sync "$((sx + 100))" "$((sy + 100))"
  sleep 0.3
  dialog_geometry
  [ "$DIALOG_X,$DIALOG_Y" = "$((x0 - 97)),$((y0 + 61))" ] || e2e_fail "the window kept following after the release"
  dialog_still_open "after the drag"
  dialog_screenshot "dialog-$1"
  dialog_click 1 $(dialog_cancel_button)
  dialog_wait_closed "cancel after the drag"
}

drag_test drag
[ "$DIALOG_W" = 477 ] || e2e_fail "the dialog is $DIALOG_W pixels wide at 96 DPI, want 477"

# 144 DPI: Wine reads the setting when a program starts.
dialog_dpi_prefix "$E2E_ROOT/prefix-dpi144" 144
drag_test drag-dpi144
[ "$DIALOG_W" = 716 ] || e2e_fail "the dialog is $DIALOG_W pixels wide at 144 DPI, want 716 (477 * 1.5)"
dialog_leave_dpi_prefix
echo "dialog drag: the window follows the cursor exactly while the left button is held, at 96 and 144 DPI"
