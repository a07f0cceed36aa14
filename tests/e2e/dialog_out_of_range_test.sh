#!/usr/bin/env bash
# Settings outside what the dialog offers: the scene, selection-mode, music and random-depth marks
# are all off, the depth and interval labels show the stored numbers while the spinners sit at 1
# and 500 (the dive pace at 5), and OK writes the spinners' values and the other fields unchanged.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
dialog_attach

dialog_prepare out-of-range
printf '[Section]\r\n選択=20\r\n選択方法=7\r\n自己相似性=500\r\n自己相似性区分=5\r\nｲﾝﾀｰﾊﾞﾙ=40\r\nBGM区分=-1\r\nBGMﾘﾋﾟｰﾄ=12\r\nBGMﾌｧｲﾙ=\r\nダイブ=3\r\nダイブ速度=12\r\n' |
  iconv -f UTF-8 -t CP932 >"$DIALOG_DIR/Tavrin.ini"
dialog_start
dialog_screenshot dialog-out-of-range
shot="$DIALOG_ARTIFACTS/dialog-out-of-range.png"

# An "on" mark is filled with blue; an "off" mark is near white inside. Look at each mark's middle.
mark_is_off() {  # X Y in the window
  local b r
  read -r b r <<<"$(convert "$shot" -format "%[fx:int(255*p{$1,$2}.b)] %[fx:int(255*p{$1,$2}.r)]" info:)"
  [ "$r" -gt 200 ] || e2e_fail "the mark at ($1, $2) is on (red $r, blue $b)"
}
for i in $(seq 0 13); do mark_is_off "$((20 + 14 + 60 * (i % 7) + 6))" "$((20 + 18 + (i < 7 ? 32 : 100) + 6))"; done
for i in 0 1 2; do mark_is_off $((14 + 40 + 6)) $((38 + 192 + 16 * i + 6)); done
mark_is_off $((14 + 300 + 6)) $((38 + 228 + 6))
mark_is_off $((14 + 56 + 6)) $((38 + 258 + 6))  # the dive box
for y in 16 32 48; do mark_is_off $((12 + 68 + 6)) $((20 + 320 + y + 6)); done

dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after OK"
dialog_expect_ini "$DIALOG_DIR/Tavrin.ini" "$(dialog_saved_settings 20 7 1 5 500 -1 12 "" 3 5)" "the ini file OK wrote differs"
echo "dialog out of range: no marks on, spinners at 1, 500 and 5, OK writes them"
