#!/usr/bin/env bash
# Settings where Windows lets the user write. The program's folder is read-only: OK saves the eight
# keys to %APPDATA%\Tavrin\Tavrin.ini instead (the folder made first, the same keys in code page
# 932) and says nothing. A show started afterwards draws what the per-user file says, although a
# Tavrin.ini beside the program says otherwise; and once the per-user file is there, OK saves to it
# even where the program's folder could be written.
#
# How the program's folder refuses: it is made read-only (chmod a-w). Wine running as root writes
# there all the same (root passes every permission check, and Wine has no check of its own), so
# the name Tavrin.ini beside the program is also taken by a folder: WritePrivateProfileStringA then
# fails on every system and for every user, as it does in a folder the user may not write.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
. "$(dirname "$0")/show_common.sh"
e2e_attach
user_dir="$(dialog_user_settings_folder)"
cleanup() {
  dialog_end
  show_end
  [ -z "$DIALOG_DIR" ] || chmod -R u+w "$DIALOG_DIR" 2>/dev/null || true
  rm -rf "$user_dir"
  if declare -F e2e_end_test >/dev/null; then e2e_end_test; fi
}
trap cleanup EXIT
rm -rf "$user_dir"

dialog_prepare per-user
SHOW_DIR="$DIALOG_DIR"
show_small_palette_params  # the show will stop on its "No frames to draw" box over the finished picture
mkdir "$DIALOG_DIR/Tavrin.ini"
chmod a-w "$DIALOG_DIR"
if touch "$DIALOG_DIR/write-probe" 2>/dev/null; then
  rm -f "$DIALOG_DIR/write-probe"
  e2e_log "chmod does not keep this user (uid $(id -u)) out: the folder named Tavrin.ini does"
fi
# What the program could have touched (the test's own wine.out and wine.err left out).
program_folder() { ls -lA --time-style=+ "$DIALOG_DIR" | grep -v -e '^total ' -e ' wine\.\(out\|err\)$'; }
before="$(program_folder)"

# The dialog opens with the defaults (nothing to read beside the program). Scene 5, selection mode
# 0, random depth off, depth 11, then OK.
dialog_start
dialog_click 1 $(dialog_scene_button 5)
dialog_click 1 $(dialog_way_label 0)
dialog_click 1 $(dialog_random_depth_box)
dialog_click 1 $(dialog_depth_right)
dialog_click 1 $(dialog_ok_button)
[ -z "$(dialog_windows '"Tavrin"')" ] || e2e_fail "a message box came up: the save was not taken"
dialog_wait_closed "after OK"

[ "$(program_folder)" = "$before" ] || e2e_fail "the read-only program folder changed"
per_user="$user_dir/Tavrin.ini"
dialog_expect_ini "$per_user" "$(dialog_saved_settings 5 0 11 0 1000 0 0)" "the per-user ini file differs"
echo "OK in a read-only program folder saved to the per-user file"

# Now both exist: beside the program a Tavrin.ini with scene 2 at depth 30. The show must draw scene
# 5 at depth 11, exactly as tavrin-render draws it with the same parameters.
chmod u+w "$DIALOG_DIR"
rmdir "$DIALOG_DIR/Tavrin.ini"
show_write_ini 2 0 30 100
beside_bytes="$(od -An -tx1 "$DIALOG_DIR/Tavrin.ini")"
chmod a-w "$DIALOG_DIR"
show_draws_scene 5 11 per-user-show
echo "the next show read the per-user file, not the one beside the program"

# The program's folder writable again: the dialog shows the per-user settings (scene 5 marked),
# and OK saves to the per-user file, which is what the next start reads.
chmod u+w "$DIALOG_DIR"
dialog_start
dialog_screenshot dialog-per-user
shot="$DIALOG_ARTIFACTS/dialog-per-user.png"
mark_rgb() { convert "$shot" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.b)]" info:; }
read -r r b <<<"$(mark_rgb $((20 + 14 + 60 * 5 + 6)) $((20 + 18 + 32 + 6)))"
[ "$r" -lt 150 ] && [ "$b" -gt 150 ] || e2e_fail "scene 5's mark is not on (red $r, blue $b)"
read -r r b <<<"$(mark_rgb $((20 + 14 + 60 * 2 + 6)) $((20 + 18 + 32 + 6)))"
[ "$r" -gt 200 ] || e2e_fail "scene 2's mark is on (red $r, blue $b)"
dialog_click 1 $(dialog_scene_button 6)
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after the second OK"
[ "$(od -An -tx1 "$DIALOG_DIR/Tavrin.ini")" = "$beside_bytes" ] || e2e_fail "the second OK wrote beside the program"
dialog_ini_text "$per_user" | grep -qx '選択=6' || e2e_fail "the second OK did not save scene 6 to the per-user file"
echo "dialog per-user save: saved where the user may write, read first by the show and the dialog"
