#!/usr/bin/env bash
# The browse button on a Japanese system (ANSI code page 932): the file dialog opens with the title
# "ﾌｧｲﾙを開く" (the program's code page 932 bytes, read correctly), the chosen path shows in the
# dialog, the music kind stays at none, and OK writes the path with kind 0.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
dialog_attach
DIALOG_WINE_LOCALE=ja_JP.UTF-8  # Wine takes its ANSI code page (932) from this

dialog_prepare browse
mkdir -p "$DIALOG_DIR/music"
: >"$DIALOG_DIR/music/song.mp3"
dialog_start
dialog_click 1 $(dialog_browse_button)

dialog_wait_file_dialog 'ﾌｧｲﾙを開く'
import -window root -crop "${FILE_DIALOG_W}x${FILE_DIALOG_H}+${FILE_DIALOG_X}+${FILE_DIALOG_Y}" +repage \
  "$DIALOG_ARTIFACTS/dialog-browse.png" 2>/dev/null || true

# The file name field has the focus: type the full path and confirm.
winpath="Z:$(sed 's#/#\\#g' <<<"$DIALOG_DIR/music/song.mp3")"
dialog_type_file_name "$winpath"
sleep 0.5
dialog_still_open "after choosing the file"
dialog_screenshot dialog-browsed
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after OK"

got="$(iconv -f CP932 -t UTF-8 "$DIALOG_DIR/Tavrin.ini" | tr -d '\r')" || e2e_fail "no readable ini file"
grep -qxF "BGMﾌｧｲﾙ=$winpath" <<<"$got" || { echo "$got" >&2; e2e_fail "the chosen path was not written"; }
grep -qxF "BGM区分=0" <<<"$got" || { echo "$got" >&2; e2e_fail "choosing a file changed the music kind"; }
echo "dialog browse: the file dialog's title reads right, the path is saved, the music kind stays"
