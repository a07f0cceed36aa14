#!/usr/bin/env bash
# Tavrin installed where the system's ANSI code page cannot name the folder: a per-user install
# under a user name in Cyrillic letters and Chinese characters, on an English system (code page
# 1252, which has neither). The show draws what that folder's Tavrin.fs1 and Tavrin.ini say; OK in
# the settings dialog saves Tavrin.ini there and the next start reads it back; Browse shows its
# title in Japanese and in English; a music file whose path the ini cannot hold in the system's
# code page is refused with a message, and the same file is taken on a Japanese system (code page
# 932 writes both scripts).
#
# Wine takes its ANSI code page from the locale of characters (LC_CTYPE) and its interface language
# from the locale of messages: C.UTF-8 is code page 1252 and English; LANG=ja_JP.UTF-8 with
# LC_CTYPE=C.UTF-8 is code page 1252 and Japanese; ja_JP.UTF-8 alone is code page 932.
set -euo pipefail
. "$(dirname "$0")/dialog_common.sh"
. "$(dirname "$0")/show_common.sh"
e2e_attach
cleanup() {
  dialog_end
  show_end
  if declare -F e2e_end_test >/dev/null; then e2e_end_test; fi
}
trap cleanup EXIT

export LANG=C.UTF-8 LC_ALL=C.UTF-8  # every Wine call of the test, unless a case says otherwise
profile="$E2E_ROOT/work/Пользователь 李明"
install="$profile/AppData/Local/Programs/Tavrin"
rm -rf "$profile"
mkdir -p "$install" "$SHOW_ARTIFACTS" "$DIALOG_ARTIFACTS"
cp "$TAVRIN_WIN64_DIR/Tavrin.scr" "$install/"
SHOW_DIR="$install"
DIALOG_DIR="$install"

# ini_text: the folder's ini file as UTF-8 text without carriage returns.
ini_text() { iconv -f CP932 -t UTF-8 "$install/Tavrin.ini" | tr -d '\r'; }
expect_in_ini() {  # LINE WHAT
  ini_text | grep -qxF "$1" || { ini_text >&2 || true; e2e_fail "$2: no line '$1' in Tavrin.ini"; }
}

# ---- The show: the folder's parameters and settings ----------------------------------------------
# A palette of 16 entries leaves cycling no room: the show stops on its "No frames to draw" box over
# the finished picture. The built-in parameters (what a show that cannot find the file draws) cycle
# and show no box. Scene 4 at depth 12 from the folder's Tavrin.ini; without it, other settings.
show_small_palette_params
show_write_ini 4 0 12 100
show_draws_scene 4 12 wide-path-show
echo "the show read Tavrin.fs1 and Tavrin.ini from a folder code page 1252 cannot name"

# ---- The dialog: OK saves beside the program, the next start reads it back -----------------------
rm -f "$install/Tavrin.ini"
DIALOG_WINE_LOCALE=C.UTF-8
dialog_start
dialog_click 1 $(dialog_scene_button 6)
dialog_click 1 $(dialog_ok_button)
[ -z "$(dialog_windows '"Tavrin"')" ] || e2e_fail "a message box came up after OK: the settings were not saved"
dialog_wait_closed "after OK"
[ -f "$install/Tavrin.ini" ] || e2e_fail "OK wrote no Tavrin.ini beside the program"
od -An -tx1 "$install/Tavrin.ini" | tr -d ' \n' | grep -q '914991f03d' || e2e_fail "the key 選択 is not in code page 932 bytes"
expect_in_ini "選択=6" "the first OK"
# Opened again, the dialog shows scene 6 from the file: OK with only the random-depth box changed
# writes scene 6 again (a dialog that had read nothing would write its default, 0).
dialog_start
dialog_click 1 $(dialog_random_depth_box)
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after the second OK"
expect_in_ini "選択=6" "the second OK"
expect_in_ini "自己相似性区分=0" "the second OK"
echo "the dialog saved Tavrin.ini in that folder and read it back"

# ---- Browse: the title in both languages; the music path the ini can or cannot hold --------------
: >"$install/song.mp3"
winpath="$(e2e_winpath "$install/song.mp3")"
# browse LOCALE CTYPE TITLE: opens Browse with Wine in LOCALE (CTYPE: its code page's locale, or
# "-" for LOCALE's own), waits for the file dialog titled TITLE and chooses song.mp3 in the folder
# it opens in: the current one, the program's, once the folder it last showed is forgotten. (The
# path cannot be typed: the X keyboard gives Wine no Cyrillic or Chinese letters.)
browse() {
  DIALOG_WINE_LOCALE="$1"
  DIALOG_WINE_CTYPE="${2#-}"
  rm -f "$install/Tavrin.ini"
  wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32' /f >/dev/null 2>&1 || true
  dialog_start -all,trace+text
  dialog_click 1 $(dialog_browse_button)
  dialog_wait_file_dialog "$3"
  dialog_type_file_name song.mp3
}
# drawn_text_wait REGEX: waits up to 20 s until the program has drawn a line matching REGEX (grep -E;
# Wine logs only the start of a long text).
drawn_text_wait() {
  local texts="$E2E_ROOT/work/wide-path-texts.txt" i
  for i in $(seq 1 100); do
    dialog_drawn_texts "$install/wine.err" >"$texts"
    grep -qE "$1" "$texts" && return 0
    sleep 0.2
  done
  cat "$texts" >&2
  e2e_fail "nothing drawn matches '$1'"
}
# The chosen path as the dialog shows it, in the message or in the music file's label.
shown_path='^Z:\\.*\\Пользователь 李明\\'

# refused MESSAGE: the message box about the path came up saying MESSAGE and the path; it goes with
# Enter, and OK then saves no music path at all (no '?' in its place).
refused() {
  local box i
  drawn_text_wait "$1"
  drawn_text_wait "$shown_path"
  box="$(dialog_windows '"Tavrin"' | head -n1)"
  [ -n "$box" ] || e2e_fail "no message box about a path the ini cannot hold"
  xdotool key --window "$box" Return
  for i in $(seq 1 100); do [ -z "$(dialog_windows '"Tavrin"')" ] && break; sleep 0.1; done
  dialog_still_open "after the message"
  dialog_click 1 $(dialog_ok_button)
  dialog_wait_closed "after OK"
  expect_in_ini "BGMﾌｧｲﾙ=" "a refused path"
}

browse ja_JP.UTF-8 C.UTF-8 'ﾌｧｲﾙを開く'
refused "^このファイルは選べません。パスにTavrin\.iniに保存できない文字があります:"
echo "Japanese on code page 1252: the file dialog titled ﾌｧｲﾙを開く, the path refused with a message"

browse C.UTF-8 - 'Open file'
refused "^This file cannot be chosen\. Its path holds characters Tavrin\.ini cannot store:"
echo "English on code page 1252: the file dialog titled Open file, the path refused with a message"

browse ja_JP.UTF-8 - 'ﾌｧｲﾙを開く'
drawn_text_wait "$shown_path"  # the dialog's music file label shows the chosen path
[ -z "$(dialog_windows '"Tavrin"')" ] || e2e_fail "code page 932 writes the path, yet a message came up"
dialog_still_open "after choosing the file"
dialog_click 1 $(dialog_ok_button)
dialog_wait_closed "after OK"
expect_in_ini "BGMﾌｧｲﾙ=$winpath" "code page 932"
echo "Japanese on code page 932: the path is taken and saved in code page 932"
echo "wide paths: a folder the ANSI code page cannot name serves the show, the dialog and Browse"
