#!/usr/bin/env bash
# Settings saved in one language read back in the other: the ini file's keys and their code page
# (932) do not depend on the session's language. An English session saves changed settings; a
# Japanese one opens them and saves again untouched, and the file stays byte for byte the same;
# then the other way round. Explore, the fourth selection mode, is chosen and kept in each.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/dialog_common.sh"
dialog_attach

dialog_prepare language-ini
ini="$DIALOG_DIR/Tavrin.ini"

# save_in LOCALE CLICKS...: opens the dialog in LOCALE, clicks each control named (a dialog_common.sh
# point function and its arguments, e.g. "dialog_scene_button 3"), presses OK.
save_in() {
  DIALOG_WINE_LOCALE="$1"
  shift
  dialog_start
  local point
  for point in "$@"; do dialog_click 1 $($point); done
  dialog_click 1 $(dialog_ok_button)
  dialog_wait_closed "OK in $DIALOG_WINE_LOCALE"
  [ -f "$ini" ] || e2e_fail "OK in $DIALOG_WINE_LOCALE wrote no ini file"
}

# round_trip FIRST SECOND WANT CLICKS...: FIRST saves with CLICKS, the file reads WANT (in
# UTF-8); SECOND saves it unchanged.
round_trip() {
  local first="$1" second="$2" want="$3" got
  shift 3
  save_in "$first" "$@"
  got="$(iconv -f CP932 -t UTF-8 "$ini" | tr -d '\r')" || e2e_fail "the ini file is not code page 932"
  grep -qxF "$want" <<<"$got" || { echo "$got" >&2; e2e_fail "$first did not save '$want'"; }
  cp "$ini" "$DIALOG_DIR/saved-by-$first.ini"
  save_in "$second"
  cmp -s "$ini" "$DIALOG_DIR/saved-by-$first.ini" || {
    diff <(iconv -f CP932 -t UTF-8 "$DIALOG_DIR/saved-by-$first.ini") <(iconv -f CP932 -t UTF-8 "$ini") >&2 || true
    e2e_fail "what $first saved changed when $second read and saved it"
  }
  e2e_log "ok: saved in $first, read and saved again in $second"
}

round_trip C.UTF-8 ja_JP.UTF-8 "選択=3" "dialog_scene_button 3" "dialog_way_label 0" dialog_depth_right
# Explore (探索) from mode 0 in Japanese; then in English by way of mode 1, so that only a click on
# "Explore" can leave 3 in the file.
round_trip ja_JP.UTF-8 en_US.UTF-8 "選択方法=3" "dialog_way_label 3"
round_trip en_US.UTF-8 ja_JP.UTF-8 "選択方法=3" "dialog_way_label 1" "dialog_way_label 3"
round_trip ja_JP.UTF-8 en_US.UTF-8 "選択=12" "dialog_scene_button 12" dialog_random_depth_box dialog_interval_up
echo "dialog language ini: a settings file saved in one language reads back unchanged in the other, Explore included"
