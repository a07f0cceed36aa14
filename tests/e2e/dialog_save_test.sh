#!/usr/bin/env bash
# The settings dialog with no ini file: it opens at (273, 85) on a 1024 x 768 screen, Enter and Esc
# do nothing, a scene button (right button), a selection mode and the random-depth box change the
# settings, the dive's box and pace take clicks only in Explore, and OK writes all ten keys in code
# page 932 in their order, every number handed to the profile function with its leading blank.
# Opened again on what it wrote, the dialog shows the dive and its pace as saved: OK writes them
# unchanged.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
dialog_attach

DIALOG_WINE_LOCALE=ja_JP.UTF-8  # the dialog's own Japanese texts in its screenshots
dialog_prepare save
# +profile: Wine's profile code logs each value as the program passed it, before it drops the
# blanks at its start (Windows keeps them in the file), so the leading blank can be seen here.
dialog_start "-all,+profile"

[ "$E2E_SCREEN" = 1024x768 ] || e2e_fail "this test wants a 1024x768 screen, the run has $E2E_SCREEN"
[ "$DIALOG_W" = 477 ] && [ "$DIALOG_H" = 513 ] || e2e_fail "dialog is ${DIALOG_W}x${DIALOG_H}, want 477x513"
[ "$DIALOG_X" = 273 ] && [ "$DIALOG_Y" = 85 ] || e2e_fail "dialog at ($DIALOG_X, $DIALOG_Y), want (273, 85)"
dialog_screenshot dialog

# The keyboard closes nothing: neither on the window itself nor in the repeat box. The "7" typed
# into the box shows that the keys did reach the dialog.
dialog_click 1 $(dialog_at_scene_panel 200 280)    # an empty spot of the light-blue panel
xdotool key Return Escape
sleep 0.5
dialog_still_open "after Enter and Esc on the window"
dialog_click 1 $(dialog_repeat_box)
xdotool type 7
xdotool key Return Escape
sleep 0.5
dialog_still_open "after Enter and Esc in the repeat box"

dialog_click 3 $(dialog_scene_button 3)   # scene 3, with the right button
dialog_click 1 $(dialog_way_label 0)      # "選択したひとつ": selection mode 0
dialog_click 1 $(dialog_random_depth_box) # random depth 1 -> 0
dialog_click 1 $(dialog_depth_right)      # depth 10 -> 11
dialog_click 1 $(dialog_interval_up)      # interval 1000 -> 1010
dialog_click 1 $(dialog_dive_box)         # not Explore: the dive stays off
dialog_click 1 $(dialog_dive_pace_right)  # not Explore: the pace stays at 5
dialog_wait_mark greyed $(dialog_dive_box) "the dive's box greyed outside Explore"
dialog_screenshot dialog-dive-disabled
dialog_click 1 $(dialog_way_label 3)      # "探索": Explore, selection mode 3
dialog_wait_mark off $(dialog_dive_box) "the dive's box plain in Explore"
dialog_click 1 $(dialog_dive_box)         # dive 0 -> 1
dialog_wait_mark on $(dialog_dive_box) "the dive's box on after a click in Explore"
dialog_click 1 $(dialog_dive_pace_right)  # pace 5 -> 6
dialog_screenshot dialog-edited
[ ! -e "$DIALOG_DIR/Tavrin.ini" ] || e2e_fail "the ini file was written before OK"
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after OK"

ini="$DIALOG_DIR/Tavrin.ini"
dialog_expect_ini "$ini" "$(dialog_saved_settings 3 3 11 0 1010 0 7 "" 1 6)" "the ini file OK wrote differs"

# What the program handed to the profile function, in order: seven numbers with the sign
# position (a blank before each), the empty music path, then the dive and its pace.
values="$(grep -a 'PROFILE_SetString' "$DIALOG_DIR/wine.err" | sed -n 's/.*,L"\(.*\)"):.*/\1/p' | tr '\n' '|')"
[ "$values" = " 3| 3| 11| 0| 1010| 0| 7|| 1| 6|" ] || e2e_fail "values passed to the profile function: '$values'"
echo "dialog save: 10 keys written in order, code page 932, leading blanks passed"

# Read back: the dive's box and pace come up as saved (the pace is written from its spinner, so an
# unchanged OK shows what the dialog read).
written="$(cat "$ini")"
dialog_start
dialog_screenshot dialog-dive-read-back
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after the second OK"
[ "$(cat "$ini")" = "$written" ] || e2e_fail "OK on the settings as read back wrote other values: $(dialog_ini_text "$ini")"
echo "dialog save: the dive (on) and its pace (6) read back"
