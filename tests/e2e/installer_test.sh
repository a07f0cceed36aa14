#!/usr/bin/env bash
# The setup program (Tavrin-<version>-setup.exe, made by the dist target) under Wine, silently:
#  - an install for the user alone, without administrator rights, puts Tavrin.scr, Tavrin.fs1,
#    the notes and the uninstaller into %LOCALAPPDATA%\Programs\Tavrin (or the /D= folder; for
#    everyone, /ALLUSERS: Tavrin.scr and Tavrin.fs1 into the system folder, the rest into
#    Program Files, the entries for every user), makes
#    Tavrin the screen saver (SCRNSAVE.EXE, ScreenSaveActive), remembers the one it replaced, adds
#    the Start menu entries and the uninstall entry; the installed Tavrin.scr /s runs the show,
#    which a key ends;
#  - a second install over the first keeps the user's Tavrin.ini (both places) and still
#    remembers the screen saver from before the first;
#  - the silent uninstall takes away what the install put there, keeps Tavrin.ini (unless
#    /REMOVESETTINGS asks to remove the settings), and puts back
#    the previous screen saver (none: the value is deleted) while Tavrin is still the screen
#    saver; one the user chose since then stays.
# Then, non-silent, the pages speak Japanese to a Japanese user and English to anyone else.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/show_common.sh"
show_attach

version="$(sed -n 's/^project(Tavrin VERSION \([0-9.]*\).*/\1/p' "$TAVRIN_SOURCE_DIR/CMakeLists.txt")"
setup="$TAVRIN_WIN64_DIR/Tavrin-$version-setup.exe"
# The setup program is the dist target's; make it when it is missing or older than Tavrin.scr.
if [ ! -f "$setup" ] || [ "$setup" -ot "$TAVRIN_WIN64_DIR/Tavrin.scr" ]; then
  cmake --build "$TAVRIN_WIN64_DIR" --target dist >"$E2E_ROOT/dist.log" 2>&1 ||
    e2e_fail "the dist target failed: $(tail -5 "$E2E_ROOT/dist.log")"
fi
[ -f "$setup" ] || e2e_fail "no $setup after the dist target"

desktop='HKCU\Control Panel\Desktop'
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
appdata_ini="$user_dir/AppData/Roaming/Tavrin/Tavrin.ini"

# use_mode user|all FOLDER: where the case's install goes (FOLDER - for the default): sets DIR
# (notes, uninstaller), SCR_DIR (Tavrin.scr), MENU_DIR, UNINST_KEY and SETUP_OPTIONS.
use_mode() {
  local uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'
  if [ "$1" = all ]; then
    DIR="$WINEPREFIX/drive_c/Program Files/Tavrin"
    SCR_DIR="$WINEPREFIX/drive_c/windows/system32"
    MENU_DIR="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tavrin"
    UNINST_KEY="HKLM\\$uninstall"
    SETUP_OPTIONS=(/ALLUSERS)
  else
    DIR="$user_dir/AppData/Local/Programs/Tavrin"
    MENU_DIR="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavrin"
    UNINST_KEY="HKCU\\$uninstall"
    SETUP_OPTIONS=()
  fi
  if [ "$2" != - ]; then
    DIR="$2"
    rm -rf "$DIR"
    SETUP_OPTIONS+=("/D=$(e2e_winpath "$DIR")")
  fi
  if [ "$1" != all ]; then SCR_DIR="$DIR"; fi
}

# winname PATH: the Windows name of a path; Wine names its own drive C:, anything else Z:.
winname() {
  case "$1" in
    "$WINEPREFIX/drive_c/"*) local p="C:${1#"$WINEPREFIX/drive_c"}" && echo "${p//\//\\}" ;;
    *) e2e_winpath "$1" ;;
  esac
}

# reg_value KEY NAME: prints the value's data; status 1 when there is no such value.
reg_value() {
  local out
  out="$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r')" || return 1
  awk -v name="$2" '{ for (i = 1; i <= NF; i++) if ($i ~ /^REG_/ && i > 1) {
        key = $1; for (j = 2; j < i; j++) key = key " " $j
        if (key == name) { data = ""; for (j = i + 1; j <= NF; j++) data = data (j > i + 1 ? " " : "") $j; print data; found = 1 } } }
      END { exit !found }' <<<"$out"
}
expect_value() {  # KEY NAME WANT
  local got
  got="$(reg_value "$1" "$2")" || e2e_fail "no value $2 in $1 (wanted '$3')"
  [ "$got" = "$3" ] || e2e_fail "$1 $2 is '$got', wanted '$3'"
}
expect_no_value() {  # KEY NAME
  local got
  if got="$(reg_value "$1" "$2")"; then e2e_fail "$1 $2 is still there: '$got'"; fi
}
expect_no_key() {
  if wine reg query "$1" >/dev/null 2>&1; then e2e_fail "the key $1 is still there"; fi
}
set_value() {  # KEY NAME DATA, or KEY NAME - to delete it
  if [ "$3" = - ]; then
    wine reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
  else
    wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1 || e2e_fail "could not set $1 $2"
  fi
}

# silent_install: runs the setup silently (SETUP_OPTIONS) and checks what it left.
silent_install() {
  wine "$setup" /S "${SETUP_OPTIONS[@]}" >"$E2E_ROOT/setup.out" 2>&1 || e2e_fail "setup.exe /S ${SETUP_OPTIONS[*]} ended with status $?"
  local f
  for f in Tavrin.scr Tavrin.fs1; do
    cmp -s "$SCR_DIR/$f" "$TAVRIN_WIN64_DIR/$f" || e2e_fail "$SCR_DIR/$f is not the build's"
  done
  for f in INSTALL.txt INSTALL.ja.txt uninstall.exe; do [ -f "$DIR/$f" ] || e2e_fail "no $f in $DIR after the install"; done
  local scr uninstaller
  scr="$(winname "$SCR_DIR")\\Tavrin.scr"
  uninstaller="$(winname "$DIR")\\uninstall.exe"
  expect_value "$desktop" SCRNSAVE.EXE "$scr"
  expect_value "$desktop" ScreenSaveActive 1
  [ -f "$MENU_DIR/Tavrin settings.lnk" ] || e2e_fail "no Start menu entry 'Tavrin settings' in $MENU_DIR"
  [ -n "$(find "$MENU_DIR" -name '*.lnk' ! -name 'Tavrin settings.lnk')" ] || e2e_fail "no Start menu entry for the uninstaller"
  expect_value "$UNINST_KEY" DisplayName Tavrin
  expect_value "$UNINST_KEY" DisplayVersion "$version"
  expect_value "$UNINST_KEY" DisplayIcon "$scr,0"
  expect_value "$UNINST_KEY" UninstallString "\"$uninstaller\""
  expect_value "$UNINST_KEY" QuietUninstallString "\"$uninstaller\" /S"
  local size
  size="$(reg_value "$UNINST_KEY" EstimatedSize)" || e2e_fail "no EstimatedSize"
  [ $((size)) -gt 100 ] || e2e_fail "EstimatedSize $size (KB) is too small for Tavrin.scr"
}

# silent_uninstall [OPTION]: the uninstaller copies itself away and runs from there, so the
# command returns before it is done: wait until its own file is gone.
silent_uninstall() {
  local i f
  wine "$DIR/uninstall.exe" /S "$@" >"$E2E_ROOT/uninstall.out" 2>&1 || e2e_fail "uninstall.exe /S $* ended with status $?"
  for i in $(seq 1 300); do
    [ -e "$DIR/uninstall.exe" ] || break
    sleep 0.1
  done
  [ ! -e "$DIR/uninstall.exe" ] || e2e_fail "uninstall.exe is still there after 30 s"
  sleep 1  # its last registry writes and folder removal
  for f in Tavrin.scr Tavrin.fs1; do [ ! -e "$SCR_DIR/$f" ] || e2e_fail "$f is still in $SCR_DIR after the uninstall"; done
  for f in INSTALL.txt INSTALL.ja.txt; do [ ! -e "$DIR/$f" ] || e2e_fail "$f is still in $DIR after the uninstall"; done
  [ ! -e "$MENU_DIR" ] || e2e_fail "the Start menu folder is still there: $(ls "$MENU_DIR")"
  expect_no_key "$UNINST_KEY"
  expect_no_key 'HKCU\Software\Tavrin'
}

# --- Cases: for whom, the screen saver before, the folder, what the user does between install
# and uninstall, the uninstaller's option.
#   name           mode  before                               active  /D folder        user's choice after                uninstall
cases=(
  "previous        user  C:\\windows\\system32\\ssstars.scr   0       -                -                                  -"
  "none            user  -                                    -       $E2E_ROOT/inst   -                                  /REMOVESETTINGS"
  "changed-since   user  C:\\windows\\system32\\ssstars.scr   1       -                C:\\windows\\system32\\other.scr   -"
  "everyone        all   C:\\windows\\system32\\ssstars.scr   1       -                -                                  -"
)
for row in "${cases[@]}"; do
  read -r name mode before active folder changed uninstall_option <<<"$row"
  set_value "$desktop" SCRNSAVE.EXE "$before"
  set_value "$desktop" ScreenSaveActive "$active"
  use_mode "$mode" "$folder"
  silent_install
  echo "$name: installed Tavrin.scr into $SCR_DIR, the rest into $DIR; SCRNSAVE.EXE names it, the entries are there"

  # The user's settings, beside the program and in %APPDATA%, survive a second install.
  printf '[Section]\r\n\x91\x49\x91\xf0=3\r\n' >"$SCR_DIR/Tavrin.ini"
  mkdir -p "$(dirname "$appdata_ini")"
  printf '[Section]\r\n\x91\x49\x91\xf0=5\r\n' >"$appdata_ini"
  cp "$SCR_DIR/Tavrin.ini" "$E2E_ROOT/beside.ini"
  cp "$appdata_ini" "$E2E_ROOT/appdata.ini"
  silent_install
  cmp -s "$SCR_DIR/Tavrin.ini" "$E2E_ROOT/beside.ini" || e2e_fail "$name: the second install changed Tavrin.ini beside the program"
  cmp -s "$appdata_ini" "$E2E_ROOT/appdata.ini" || e2e_fail "$name: the second install changed %APPDATA%\\Tavrin\\Tavrin.ini"
  if [ "$before" = - ]; then
    expect_no_value 'HKCU\Software\Tavrin\Setup' PreviousScreenSaver
  else
    expect_value 'HKCU\Software\Tavrin\Setup' PreviousScreenSaver "$before"
  fi
  echo "$name: a second install kept both Tavrin.ini and the screen saver from before"

  if [ "$name" = previous ]; then
    # The installed program runs the show; a key ends it.
    SHOW_DIR="$SCR_DIR"
    show_start /s
    sleep 2
    show_expect_alive_for 500
    ms="$(show_input_ends_show 2000 xdotool key x)"
    echo "$name: the installed Tavrin.scr /s showed its window; a key ended it within $ms ms"
  fi

  if [ "$changed" != - ]; then set_value "$desktop" SCRNSAVE.EXE "$changed"; fi
  if [ "$uninstall_option" = - ]; then
    silent_uninstall
    cmp -s "$SCR_DIR/Tavrin.ini" "$E2E_ROOT/beside.ini" || e2e_fail "$name: the silent uninstall did not keep Tavrin.ini"
    cmp -s "$appdata_ini" "$E2E_ROOT/appdata.ini" || e2e_fail "$name: the silent uninstall did not keep the %APPDATA% Tavrin.ini"
    echo "$name: the silent uninstall kept both Tavrin.ini"
  else
    silent_uninstall "$uninstall_option"
    [ ! -e "$SCR_DIR/Tavrin.ini" ] || e2e_fail "$name: $uninstall_option left Tavrin.ini beside the program"
    [ ! -e "$(dirname "$appdata_ini")" ] || e2e_fail "$name: $uninstall_option left %APPDATA%\\Tavrin"
    [ ! -e "$DIR" ] || e2e_fail "$name: $uninstall_option left the folder $DIR: $(ls "$DIR")"
    echo "$name: uninstall.exe /S $uninstall_option took the settings and the folder away too"
  fi
  if [ "$changed" != - ]; then
    expect_value "$desktop" SCRNSAVE.EXE "$changed"
    expect_value "$desktop" ScreenSaveActive 1
    echo "$name: uninstalled; the screen saver the user chose since then stays"
  elif [ "$before" = - ]; then
    expect_no_value "$desktop" SCRNSAVE.EXE
    expect_no_value "$desktop" ScreenSaveActive
    echo "$name: uninstalled; no screen saver again, as before"
  else
    expect_value "$desktop" SCRNSAVE.EXE "$before"
    expect_value "$desktop" ScreenSaveActive "$active"
    echo "$name: uninstalled; the previous screen saver is back"
  fi
  rm -f "$SCR_DIR/Tavrin.ini"
  rm -rf "$DIR" "$(dirname "$appdata_ini")"
done

# --- The pages' language follows the user's interface language (under Wine: the locale).
#   locale        the window's title
languages=(
  "ja_JP.UTF-8  Tavrin $version セットアップ"
  "C.UTF-8      Tavrin $version Setup"
)
for row in "${languages[@]}"; do
  read -r locale title <<<"$row"
  LANG="$locale" LC_ALL="$locale" wine "$setup" >"$E2E_ROOT/setup-pages.out" 2>&1 &
  SHOW_PID=$!
  e2e_track "$SHOW_PID"
  e2e_wait_window "$title" 30
  # Cancel, and confirm it (the setup asks first).
  e2e_key Escape "$title"
  for i in $(seq 1 50); do
    e2e_alive "$SHOW_PID" || break
    if [ $((i % 10)) = 5 ]; then xdotool key Return 2>/dev/null || true; fi
    sleep 0.1
  done
  e2e_wait_exit "$SHOW_PID" 10 || e2e_fail "the setup in $locale did not end on Cancel"
  echo "$locale: the setup's window is titled '$title'; cancelling ends it"
done
use_mode user -
[ ! -e "$DIR" ] || e2e_fail "a cancelled setup left $DIR"
