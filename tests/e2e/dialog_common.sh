# Helpers of the settings-dialog end-to-end tests (sourced by tests/e2e/dialog_*_test.sh; it sources lib.sh).
#
# Each test runs `Tavrin.scr /c` from a folder of its own (so the ini file beside the program is the
# test's own), finds the dialog window "Tavrin_setting" on the run's X display and drives it with
# xdotool at screen pixels. Positions inside the dialog are the layout's at 96 DPI (Wine's default).
#
# Screenshots go to ${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}.
# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DIALOG_ARTIFACTS="${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}"
DIALOG_PID=""
DIALOG_DIR=""

# dialog_attach [COMMAND]: joins the run (e2e_attach); at exit closes what the test left open of the
# dialog (and a prefix of another DPI), runs COMMAND when given, and ends what the test started.
dialog_attach() {
  e2e_attach
  trap "dialog_end; ${1:-}${1:+;} e2e_end_test" EXIT
}

dialog_end() {
  # A test that failed halfway may have left a button down on the virtual display.
  xdotool mouseup 1 2>/dev/null || true
  xdotool mouseup 3 2>/dev/null || true
  if [ -n "$DIALOG_PID" ] && kill -0 "$DIALOG_PID" 2>/dev/null; then
    kill "$DIALOG_PID" 2>/dev/null || true
  fi
  # Whatever the test left open of this program (a dialog that failed to close, a message box).
  local id
  for id in $(dialog_windows '"Tavrin_setting"|"Tavrin"'); do xdotool windowkill "$id" 2>/dev/null || true; done
  dialog_leave_dpi_prefix
}

# dialog_prepare NAME: a fresh folder with Tavrin.scr and Tavrin.fs1 and no ini file; sets DIALOG_DIR.
dialog_prepare() {
  DIALOG_DIR="$E2E_ROOT/dialog-$1"
  rm -rf "$DIALOG_DIR"
  mkdir -p "$DIALOG_DIR" "$DIALOG_ARTIFACTS"
  cp "$TAVRIN_WIN64_DIR/Tavrin.scr" "$DIALOG_DIR/"
  if [ -f "$TAVRIN_WIN64_DIR/Tavrin.fs1" ]; then cp "$TAVRIN_WIN64_DIR/Tavrin.fs1" "$DIALOG_DIR/"; fi
}

# dialog_user_settings_folder: the Linux path of %APPDATA%\Tavrin in the run's Wine prefix, where
# OK saves when it cannot write beside the program. A test that puts anything there removes it
# again (every later start in the run would read it first).
dialog_user_settings_folder() {
  local appdata unix
  appdata="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
  [ -n "$appdata" ] && [ "$appdata" != "%APPDATA%" ] || e2e_fail "Wine names no APPDATA folder"
  unix="$(winepath -u "$appdata" 2>/dev/null)" || e2e_fail "no Linux path for $appdata"
  echo "${unix%/}/Tavrin"
}

# dialog_windows PATTERN: X ids of top-level windows whose quoted name matches the extended regex.
dialog_windows() {
  { xwininfo -root -children 2>/dev/null || true; } | awk -v re="^ +0x[0-9a-f]+ ($1):" '$0 ~ re {print $1}'
}

# dialog_start [WINEDEBUG channels]: starts `Tavrin.scr /c` in DIALOG_DIR and waits for the
# dialog (e2e_ceiling 30 s at most); sets DIALOG_WIN (X id), DIALOG_X, DIALOG_Y, DIALOG_W,
# DIALOG_H. DIALOG_WINE_LOCALE, when set, is the locale Wine runs under (only Wine: the X tools
# keep the test's own); DIALOG_WINE_CTYPE, when set as well, is the locale of its characters alone,
# which gives Wine its ANSI code page (a Japanese interface on a system whose code page is not 932).
dialog_start() {
  local channels="${1:--all}"
  xdotool mousemove --sync 1 1  # out of the way: no hover effects in the screenshots
  local locale_env=()
  if [ -n "${DIALOG_WINE_LOCALE:-}" ]; then locale_env=("LANG=$DIALOG_WINE_LOCALE" "LC_ALL=$DIALOG_WINE_LOCALE"); fi
  if [ -n "${DIALOG_WINE_CTYPE:-}" ]; then locale_env=(-u LC_ALL "LANG=$DIALOG_WINE_LOCALE" "LC_CTYPE=$DIALOG_WINE_CTYPE"); fi
  (cd "$DIALOG_DIR" && exec env "${locale_env[@]}" WINEDEBUG="$channels" wine Tavrin.scr /c >"$DIALOG_DIR/wine.out" 2>"$DIALOG_DIR/wine.err") &
  DIALOG_PID=$!
  if declare -F e2e_track >/dev/null; then e2e_track "$DIALOG_PID"; fi
  local limit started=$SECONDS
  limit="$(e2e_ceiling 30)"
  while :; do
    DIALOG_WIN="$(dialog_windows '"Tavrin_setting"' | head -n1)"
    [ -n "$DIALOG_WIN" ] && break
    kill -0 "$DIALOG_PID" 2>/dev/null || e2e_fail "Tavrin.scr /c ended without showing the dialog"
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "no window 'Tavrin_setting' within $limit s"
    sleep 0.1
  done
  sleep 1  # let the first paint finish
  dialog_geometry
}

# dialog_geometry: reads the dialog's place and size from the X server.
dialog_geometry() {
  local info
  info="$(xwininfo -id "$DIALOG_WIN")" || e2e_fail "the dialog window is gone"
  DIALOG_X="$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
  DIALOG_Y="$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
  DIALOG_W="$(awk '/Width:/ {print $2}' <<<"$info")"
  DIALOG_H="$(awk '/Height:/ {print $2}' <<<"$info")"
}

# Screen point of a point given in the window's client pixels, in a panel's client pixels
# (the main panel at (0, 20); the scene panel at (12, 16) in it with a 2-pixel border; the music
# panel at (12, 320)).
# Layout pixels are at 96 DPI; at another DPI the dialog is wider than 477 and they scale with it.
dialog_at_window() { echo "$((DIALOG_X + $1 * DIALOG_W / 477)) $((DIALOG_Y + $2 * DIALOG_W / 477))"; }
dialog_at_main_panel() { dialog_at_window "$1" "$((20 + $2))"; }
dialog_at_scene_panel() { dialog_at_main_panel "$((12 + 2 + $1))" "$((16 + 2 + $2))"; }
dialog_at_music_panel() { dialog_at_main_panel "$((12 + $1))" "$((320 + $2))"; }

# dialog_click BUTTON X Y: press and release a mouse button at a screen point.
dialog_click() {
  xdotool mousemove --sync "$2" "$3"
  xdotool click "$1"
  sleep 0.3
}

# The controls the tests use, as screen points near their middle.
dialog_scene_button() { local i=$1; dialog_at_scene_panel "$((16 + 60 * (i % 7) + 28))" "$(( (i < 7 ? 48 : 116) + 22))"; }
dialog_way_label() { dialog_at_scene_panel 60 "$((192 + 16 * $1 + 6))"; }
dialog_random_depth_box() { dialog_at_scene_panel 306 234; }
dialog_depth_right() { dialog_at_scene_panel 305 200; }      # right arrow of the depth spinner
dialog_interval_up() { dialog_at_scene_panel 302 269; }      # upper arrow of the interval spinner
dialog_dive_box() { dialog_at_scene_panel 62 264; }          # Explore's dive box
dialog_dive_pace_right() { dialog_at_scene_panel 179 284; }  # right arrow of the dive pace spinner
dialog_repeat_box() { dialog_at_music_panel 165 22; }        # edit field of the repeat box
dialog_browse_button() { dialog_at_music_panel 182 54; }
dialog_ok_button() { dialog_at_main_panel 345 462; }      # left part of OK, clear of the diagonal
dialog_cancel_button() { dialog_at_main_panel 445 462; }  # right part of cancel
dialog_close_picture() { dialog_at_window 467 11; }
dialog_title_strip() { dialog_at_window 200 10; }

# dialog_wait_file_dialog TITLE: waits up to 30 s for the file dialog with that title (as the X
# server names the window, UTF-8) and a second more for it to draw; sets FILE_DIALOG (X id),
# FILE_DIALOG_X, FILE_DIALOG_Y, FILE_DIALOG_W, FILE_DIALOG_H.
dialog_wait_file_dialog() {
  local i id info
  FILE_DIALOG=""
  for i in $(seq 1 150); do
    for id in $(dialog_windows '[^)]*'); do
      if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "\"$1\""; then FILE_DIALOG=$id; break; fi
    done
    [ -n "$FILE_DIALOG" ] && break
    sleep 0.2
  done
  [ -n "$FILE_DIALOG" ] || e2e_fail "no file dialog titled $1"
  sleep 1
  info="$(xwininfo -id "$FILE_DIALOG")"
  FILE_DIALOG_X="$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
  FILE_DIALOG_Y="$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
  FILE_DIALOG_W="$(awk '/Width:/ {print $2}' <<<"$info")"
  FILE_DIALOG_H="$(awk '/Height:/ {print $2}' <<<"$info")"
}

# dialog_type_file_name TEXT: types TEXT into the file dialog's name field (it has the focus),
# confirms it and waits up to 10 s for the file dialog to go.
dialog_type_file_name() {
  local i
  xdotool mousemove --sync "$((FILE_DIALOG_X + FILE_DIALOG_W / 2))" "$((FILE_DIALOG_Y + FILE_DIALOG_H / 2))"
  xdotool type --delay 20 "$1"
  xdotool key Return
  for i in $(seq 1 100); do
    xwininfo -id "$FILE_DIALOG" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  e2e_fail "the file dialog stayed open after $1"
}

# dialog_still_open: fails unless the dialog window is still there.
dialog_still_open() {
  [ -n "$(dialog_windows '"Tavrin_setting"')" ] || e2e_fail "the dialog closed: $1"
  kill -0 "$DIALOG_PID" 2>/dev/null || e2e_fail "Tavrin.scr ended: $1"
}

# dialog_wait_closed: the window goes and the process ends within 15 s.
dialog_wait_closed() {
  local i
  for i in $(seq 1 150); do
    if [ -z "$(dialog_windows '"Tavrin_setting"')" ] && ! kill -0 "$DIALOG_PID" 2>/dev/null; then
      wait "$DIALOG_PID" 2>/dev/null || true
      DIALOG_PID=""
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the dialog did not close: $1"
}

# dialog_screenshot NAME: the dialog's rectangle of the screen as NAME.png in the artifacts folder.
dialog_screenshot() {
  dialog_geometry
  import -window root -crop "${DIALOG_W}x${DIALOG_H}+${DIALOG_X}+${DIALOG_Y}" +repage \
    "$DIALOG_ARTIFACTS/$1.png" 2>/dev/null || e2e_log "no screenshot $1.png (import failed)"
}

# dialog_mark_look X Y: how the mark whose middle is at screen point X Y is drawn: "greyed" (a grey
# below white), "on" (blue), "off" (near white) or "other R G B".
dialog_mark_look() {
  local r g b
  read -r r g b < <(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
  if [ -z "$b" ]; then echo "other (no pixel read)"
  elif [ "$r" = "$g" ] && [ "$g" = "$b" ] && [ "$r" -lt 240 ]; then echo greyed
  elif [ "$b" -gt $((r + 60)) ]; then echo on
  elif [ "$r" -ge 240 ] && [ "$b" -ge 240 ]; then echo off
  else echo "other $r $g $b"; fi
}

# dialog_wait_mark LOOK X Y WHAT: waits until the mark at X Y is drawn as LOOK (see above).
dialog_wait_mark() {
  local want="$1" x="$2" y="$3" what="$4"
  dialog_mark_is() { [ "$(dialog_mark_look "$x" "$y")" = "$want" ]; }
  e2e_wait_for 20 "$DIALOG_PID" "$what (the mark at $x $y is $(dialog_mark_look "$x" "$y"), not $want)" dialog_mark_is
}

# dialog_drawn_texts FILE: every text the program drew with DrawText, one a line as UTF-8, read from
# a Wine log of the channel trace+text (Wine writes characters beyond ASCII as \XXXX, and only the
# start of a long text).
dialog_drawn_texts() {
  python3 - "$1" <<'PY'
import re, sys
line = re.compile(r'trace:text:DrawTextExW L"((?:[^"\\]|\\.)*)"(?:\.\.\.)?, -?\d+, \[')
def decode(s):
    s = re.sub(r'\\([0-9a-f]{4})', lambda m: chr(int(m.group(1), 16)), s)
    return s.replace('\\"', '"').replace('\\n', '\n').replace('\\\\', '\\')
with open(sys.argv[1], encoding='utf-8', errors='replace') as log:
    for text in line.findall(log.read()):
        print(decode(text))
PY
}

# dialog_japanese_in FILE: prints the lines of FILE that hold a Japanese character (kana, kanji,
# full- and half-width forms, the CJK punctuation).
dialog_japanese_in() { grep -P '[\x{3000}-\x{30ff}\x{4e00}-\x{9fff}\x{ff00}-\x{ffef}]' "$1" || true; }

# dialog_dpi_prefix DIR DPI: makes a fresh Wine prefix in DIR set to DPI dots per inch and makes it
# the current WINEPREFIX (Wine reads the setting when a program starts). dialog_leave_dpi_prefix
# ends its Wine and goes back to the run's prefix; dialog_end does that too.
dialog_dpi_prefix() {
  DIALOG_MAIN_PREFIX="$WINEPREFIX"
  DIALOG_DPI_PREFIX="$1"
  rm -rf "$1"
  mkdir -p "$1"
  export WINEPREFIX="$1"
  wineboot -i >/dev/null 2>&1 || e2e_fail "wineboot failed in $1"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1 ||
    e2e_fail "cannot set $2 DPI"
}
dialog_leave_dpi_prefix() {
  [ -n "${DIALOG_DPI_PREFIX:-}" ] || return 0
  WINEPREFIX="$DIALOG_DPI_PREFIX" wineserver -k 2>/dev/null || true
  export WINEPREFIX="$DIALOG_MAIN_PREFIX"
  DIALOG_DPI_PREFIX=""
}

# dialog_ini_text FILE: the ini file as UTF-8 text without carriage returns.
dialog_ini_text() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }

# dialog_saved_settings SCENE WAY DEPTH DEPTH_KIND INTERVAL MUSIC_KIND REPEAT [MUSIC_FILE [DIVE [PACE]]]:
# the text of the [Section] the dialog's OK writes, keys in the order it writes them (the dive off
# at pace 5 unless given).
dialog_saved_settings() {
  printf '[Section]\n選択=%s\n選択方法=%s\n自己相似性=%s\n自己相似性区分=%s\nｲﾝﾀｰﾊﾞﾙ=%s\nBGM区分=%s\nBGMﾘﾋﾟｰﾄ=%s\nBGMﾌｧｲﾙ=%s\nダイブ=%s\nダイブ速度=%s' \
    "$1" "$2" "$3" "$4" "$5" "$6" "$7" "${8:-}" "${9:-0}" "${10:-5}"
}

# dialog_expect_ini FILE WANT WHAT: FILE is code page 932 text reading exactly WANT, or the test
# fails with WHAT (and both texts).
dialog_expect_ini() {
  local got
  [ -f "$1" ] || e2e_fail "$3: no $1"
  # The key names are code page 932 bytes: 選択 is 91 49 91 f0.
  od -An -tx1 "$1" | tr -d ' \n' | grep -q '914991f03d' || e2e_fail "$3: the key 選択 is not in code page 932 bytes"
  got="$(dialog_ini_text "$1")" || e2e_fail "$3: $1 is no code page 932 text"
  if [ "$got" != "$2" ]; then
    printf '%s:\n%s\nwanted:\n%s\n' "$1" "$got" "$2" >&2
    e2e_fail "$3"
  fi
}
