#!/usr/bin/env bash
# The setup program (Tavrin-<version>-setup.exe, made by the dist target) under Wine, silently,
# through a table of installs, upgrades and uninstalls of both kinds (for the user alone, in the
# default folder, a custom one or a second one; for everyone, /ALLUSERS) with the user choosing
# screen savers of their own in between. After every step it checks
#  - SCRNSAVE.EXE and ScreenSaveActive: Tavrin (the copy of the kind installed last) while one
#    made it the screen saver; the user's own choice, with its ScreenSaveActive, once the last
#    such install is gone, or while the user has chosen something else since; never a Tavrin that
#    is gone. PreviousScreenSaver never names a Tavrin, and HKCU\Software\Tavrin goes with the last
#    install;
#  - for each kind: its files (Tavrin.scr and Tavrin.fs1 as built, the notes, the uninstaller, the
#    Start menu entries) and its uninstall entry naming its folder while installed, and none of
#    them after, nor in a folder it moved away from;
#  - Tavrin.ini: an upgrade without /D= goes to the folder the kind is in and keeps it, an install
#    into another folder takes it along, the uninstall keeps it (or, with /REMOVESETTINGS,
#    removes it and the folder).
# The installed Tavrin.scr /s runs the show, which a key ends. Then, non-silent, the pages speak
# Japanese to a Japanese user and English to anyone else.
# Not here: a second account (Wine has one user, always an administrator), so neither an install
# for everyone under another account than the logged-on one nor the uninstaller asking for the
# rights it lacks; /KEEPSCREENSAVER takes the first one's path through the setup.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/show_common.sh"
show_attach

version="$(sed -n 's/^project(Tavrin VERSION \([0-9.]*\).*/\1/p' "$TAVRIN_SOURCE_DIR/CMakeLists.txt")"
setup="$TAVRIN_WIN64_DIR/Tavrin-$version-setup.exe"
# The setup program is the dist target's; make it when it is missing or older than Tavrin.scr or
# the script.
if [ ! -f "$setup" ] || [ "$setup" -ot "$TAVRIN_WIN64_DIR/Tavrin.scr" ] ||
  [ "$setup" -ot "$TAVRIN_SOURCE_DIR/installer/tavrin.nsi" ]; then
  cmake --build "$TAVRIN_WIN64_DIR" --target dist >"$E2E_ROOT/dist.log" 2>&1 ||
    e2e_fail "the dist target failed: $(tail -5 "$E2E_ROOT/dist.log")"
fi
[ -f "$setup" ] || e2e_fail "no $setup after the dist target"

desktop='HKCU\Control Panel\Desktop'
state='HKCU\Software\Tavrin\Setup'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
system_dir="$WINEPREFIX/drive_c/windows/system32"

# winname PATH: the Windows name of a path; Wine names its own drive C:, anything else Z:.
winname() {
  case "$1" in
    "$WINEPREFIX/drive_c/"*) local p="C:${1#"$WINEPREFIX/drive_c"}" && echo "${p//\//\\}" ;;
    *) e2e_winpath "$1" ;;
  esac
}

# reg_read KEY [/s]: the key's values (with /s, its subkeys' too) as "name<TAB>data" lines into
# REG; status 1 when there is no such key. (Each read is a Wine process: a step reads four keys.)
reg_read() {
  local out
  REG=""
  out="$(wine reg query "$@" 2>/dev/null | tr -d '\r')" || return 1
  REG="$(awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^REG_/) {
        name = $1; for (j = 2; j < i; j++) name = name " " $j
        data = ""; for (j = i + 1; j <= NF; j++) data = data (j > i + 1 ? " " : "") $j
        print name "\t" data; break } }' <<<"$out")"
}
# reg_get NAME: the data of a value REG holds; status 1 when it holds none.
reg_get() { awk -F '\t' -v name="$1" '$1 == name { print $2; found = 1 } END { exit !found }' <<<"$REG"; }
set_value() {  # KEY NAME DATA, or KEY NAME - to delete it
  if [ "$3" = - ]; then
    wine reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
  else
    wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1 || e2e_fail "could not set $1 $2"
  fi
}

# The screen savers of the user's own (SCRNSAVE.EXE and ScreenSaveActive; - for none).
declare -A own_saver=([stars]='C:\windows\system32\ssstars.scr' [other]='C:\windows\system32\other.scr' [none]=-)
declare -A own_active=([stars]=0 [other]=1 [none]=-)
# What the table's model knows: each kind's folder (notes, uninstaller; empty: not installed) and
# the folders each has left; Tavrin.ini's owner kind and contents; the user's last own choice.
declare -A dir=([user]="" [all]="")
left=()
ini_kind=""
ini_data=""
chosen=none

# folder KIND NAME: default, custom or second -> the Linux path.
folder() {
  case "$2" in
    custom | second) echo "$E2E_ROOT/$2" ;;
    default) if [ "$1" = all ]; then echo "$WINEPREFIX/drive_c/Program Files/Tavrin"; else echo "$user_dir/AppData/Local/Programs/Tavrin"; fi ;;
    *) e2e_fail "no folder '$2' in the table" ;;
  esac
}
scr_dir() { if [ "$1" = all ]; then echo "$system_dir"; else echo "${dir[$1]}"; fi; }
menu_dir() {
  if [ "$1" = all ]; then echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tavrin"
  else echo "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavrin"; fi
}
uninst_root() { if [ "$1" = all ]; then echo HKLM; else echo HKCU; fi; }

# expect_reg NAME WANT (- for none): the value in REG (of KEY, for the message).
expect_reg() {
  local got
  if [ "$2" = - ]; then
    if got="$(reg_get "$1")"; then e2e_fail "$STEP: $KEY $1 is '$got', wanted none"; fi
  else
    got="$(reg_get "$1")" || e2e_fail "$STEP: no $1 in $KEY (wanted '$2')"
    [ "$got" = "$2" ] || e2e_fail "$STEP: $KEY $1 is '$got', wanted '$2'"
  fi
}

# check_files KIND: its files are there (in dir[KIND]) or gone.
check_files() {
  local kind="$1" d="${dir[$1]}" f
  if [ -z "$d" ]; then
    [ "$kind" = user ] || for f in Tavrin.scr Tavrin.fs1; do
      [ ! -e "$system_dir/$f" ] || e2e_fail "$STEP: $f is still in the system folder"
    done
    [ ! -e "$(menu_dir "$kind")" ] || e2e_fail "$STEP: the Start menu folder of '$kind' is still there"
    return 0
  fi
  for f in Tavrin.scr Tavrin.fs1; do
    cmp -s "$(scr_dir "$kind")/$f" "$TAVRIN_WIN64_DIR/$f" || e2e_fail "$STEP: $(scr_dir "$kind")/$f is not the build's"
  done
  for f in INSTALL.txt INSTALL.ja.txt uninstall.exe; do [ -f "$d/$f" ] || e2e_fail "$STEP: no $f in $d"; done
  [ -f "$(menu_dir "$kind")/Tavrin settings.lnk" ] || e2e_fail "$STEP: no Start menu entry 'Tavrin settings' for '$kind'"
  [ -n "$(find "$(menu_dir "$kind")" -name '*.lnk' ! -name 'Tavrin settings.lnk')" ] ||
    e2e_fail "$STEP: no Start menu entry for the uninstaller of '$kind'"
}

# check_entry KIND: its uninstall entry names dir[KIND], or there is none.
check_entry() {
  local kind="$1" d="${dir[$1]}" f
  KEY="$(uninst_root "$kind")\\$uninstall_key"
  if [ -z "$d" ]; then
    if reg_read "$KEY"; then e2e_fail "$STEP: the uninstall entry $KEY is still there: $REG"; fi
    return 0
  fi
  reg_read "$KEY" || e2e_fail "$STEP: no uninstall entry $KEY"
  expect_reg DisplayName Tavrin
  expect_reg DisplayVersion "$version"
  expect_reg DisplayIcon "$(winname "$(scr_dir "$kind")")\\Tavrin.scr,0"
  expect_reg InstallLocation "$(winname "$d")"
  expect_reg UninstallString "\"$(winname "$d")\\uninstall.exe\""
  expect_reg QuietUninstallString "\"$(winname "$d")\\uninstall.exe\" /S"
  f="$(reg_get EstimatedSize)" || e2e_fail "$STEP: no EstimatedSize in $KEY"
  [ $((f)) -gt 100 ] || e2e_fail "$STEP: EstimatedSize $f (KB) is too small for Tavrin.scr"
}

# check SAVER: what a run of the setup or the uninstaller must leave (see the top of the file);
# check_folders: the files (all a step without them can change).
check() {
  local want active kind f
  KEY="$desktop"
  reg_read "$KEY" || e2e_fail "$STEP: no key $KEY"
  case "$1" in
    user | all) want="$(winname "$(scr_dir "$1")")\\Tavrin.scr" active=1 ;;
    *) want="${own_saver[$1]}" active="${own_active[$1]}" ;;
  esac
  expect_reg SCRNSAVE.EXE "$want"
  expect_reg ScreenSaveActive "$active"
  for kind in user all; do check_entry "$kind"; done
  KEY='HKCU\Software\Tavrin'
  if reg_read "$KEY" /s; then
    [ -n "${dir[user]}${dir[all]}" ] || e2e_fail "$STEP: $KEY is still there with no Tavrin installed: $REG"
    if f="$(reg_get PreviousScreenSaver)"; then
      [[ "${f,,}" != *tavrin.scr* ]] || e2e_fail "$STEP: PreviousScreenSaver names a Tavrin: $f"
    fi
  fi
  check_folders
}
check_folders() {
  local kind d f
  for kind in user all; do check_files "$kind"; done
  for d in "${left[@]}"; do
    [ "$d" = "${dir[user]}" ] || [ "$d" = "${dir[all]}" ] && continue
    for f in Tavrin.scr Tavrin.fs1 INSTALL.txt INSTALL.ja.txt uninstall.exe; do
      [ ! -e "$d/$f" ] || e2e_fail "$STEP: $f is still in $d, a folder Tavrin has left"
    done
  done
  for kind in "${!ini[@]}"; do
    cmp -s "$(scr_dir "$kind")/Tavrin.ini" "${ini[$kind]}" || e2e_fail "$STEP: Tavrin.ini of '$kind' is not where Tavrin is or not as it was"
  done
  if [ -n "$appdata_copy" ]; then
    cmp -s "$appdata_ini" "$appdata_copy" || e2e_fail "$STEP: %APPDATA%\\Tavrin\\Tavrin.ini changed"
  fi
}

declare -A ini=()
appdata_ini="$user_dir/AppData/Roaming/Tavrin/Tavrin.ini"
appdata_copy=""

# step ACTION KIND OPTION LANDS SAVER: one row of the table, then its checks.
step() {
  local action="$1" kind="$2" option="$3" lands="$4" saver="$5" d options=() started=$SECONDS
  case "$action" in
    choose)
      set_value "$desktop" SCRNSAVE.EXE "${own_saver[$option]}"
      set_value "$desktop" ScreenSaveActive "${own_active[$option]}"
      ;;
    install)
      if [ "$kind" = all ]; then options+=(/ALLUSERS); fi
      case "$option" in
        keep) options+=(/KEEPSCREENSAVER) ;;
        -) ;;
        *) options+=("/D=$(winname "$(folder "$kind" "$option")")") ;;
      esac
      wine "$setup" /S "${options[@]}" >"$E2E_ROOT/setup.out" 2>&1 || e2e_fail "$STEP: the setup ended with status $?"
      d="$(folder "$kind" "$lands")"
      if [ -n "${dir[$kind]}" ] && [ "${dir[$kind]}" != "$d" ]; then left+=("${dir[$kind]}"); fi
      dir[$kind]="$d"
      ;;
    uninstall)
      # What uninstall.exe does, waited for: it copies itself away and runs the copy with _?= its
      # folder (which must come last, unquoted: hence cmd); the copy's exit code is the uninstall's.
      d="${dir[$kind]}"
      cp "$d/uninstall.exe" "$E2E_ROOT/Au_.exe"
      if [ "$option" = settings ]; then options+=(/REMOVESETTINGS); fi
      wine cmd /c "$(e2e_winpath "$E2E_ROOT/Au_.exe") /S ${options[*]} _?=$(winname "$d")" >"$E2E_ROOT/uninstall.out" 2>&1 ||
        e2e_fail "$STEP: the uninstaller ended with status $?"
      left+=("$d")
      if [ -n "${ini[$kind]:-}" ]; then
        local beside
        beside="$(scr_dir "$kind")/Tavrin.ini"
        if [ "$option" = settings ]; then
          [ ! -e "$beside" ] || e2e_fail "$STEP: /REMOVESETTINGS left $beside"
        else
          cmp -s "$beside" "${ini[$kind]}" || e2e_fail "$STEP: the uninstall did not keep $beside"
          rm "$beside"
          # it kept the folder for Tavrin.ini alone
          [ "$kind" = all ] || rmdir "$d" || e2e_fail "$STEP: the uninstall left more than Tavrin.ini in $d: $(ls "$d")"
        fi
        unset "ini[$kind]"
      fi
      if [ "$option" = settings ] && [ -n "$appdata_copy" ]; then
        [ ! -e "$(dirname "$appdata_ini")" ] || e2e_fail "$STEP: /REMOVESETTINGS left %APPDATA%\\Tavrin"
        appdata_copy=""
      fi
      dir[$kind]=""
      [ ! -e "$d" ] || e2e_fail "$STEP: the uninstall left $d: $(ls "$d")"
      ;;
    ini)
      # The user's settings beside the program, and (for the user alone) in %APPDATA%.
      ini[$kind]="$E2E_ROOT/ini-$kind"
      printf '[Section]\r\n\x91\x49\x91\xf0=%s\r\n' "${#left[@]}$kind" >"${ini[$kind]}"
      cp "${ini[$kind]}" "$(scr_dir "$kind")/Tavrin.ini"
      if [ "$kind" = user ]; then
        mkdir -p "$(dirname "$appdata_ini")"
        printf '[Section]\r\n\x91\x49\x91\xf0=5\r\n' >"$appdata_ini"
        appdata_copy="$E2E_ROOT/ini-appdata"
        cp "$appdata_ini" "$appdata_copy"
      fi
      ;;
    show)
      # The installed program runs the show; a key ends it.
      SHOW_DIR="$(scr_dir "$kind")"
      show_start /s
      show_end_by_key
      rm -f "$SHOW_DIR/wine.out"
      ;;
    *) e2e_fail "no action '$action' in the table" ;;
  esac
  case "$action" in
    install | uninstall) check "$saver" && echo "$STEP: SCRNSAVE.EXE is $saver's; files, entries and Tavrin.ini as expected ($((SECONDS - started)) s)" ;;
    *) check_folders && echo "$STEP: files and Tavrin.ini as expected ($((SECONDS - started)) s)" ;;
  esac
}

# Tavrin per user and for everyone in either order, in the default folder, a custom and a second
# one, upgraded without /D=, with screen savers of the user's own chosen before and between.
#  action    kind  option: saver   lands in   SCRNSAVE.EXE after
#                  /D=, keep,
#                  settings
steps=(
  "choose    -     stars           -          stars"
  "install   user  -               default    user"
  "show      user  -               -          user"
  "ini       user  -               -          user"
  "install   all   -               default    all"
  "uninstall user  -               -          all"
  "uninstall all   -               -          stars"
  "choose    -     none            -          none"
  "install   all   -               default    all"
  "ini       all   -               -          all"
  "install   user  custom          custom     user"
  "ini       user  -               -          user"
  "install   user  -               custom     user"
  "install   all   -               default    all"
  "install   user  second          second     user"
  "uninstall all   -               -          user"
  "choose    -     other           -          other"
  "install   all   -               default    all"
  "uninstall user  settings        -          all"
  "uninstall all   -               -          other"
  "install   all   keep            default    other"
  "install   user  -               default    user"
  "choose    -     stars           -          stars"
  "uninstall user  -               -          stars"
  "uninstall all   -               -          stars"
)
started=$SECONDS
n=0
for row in "${steps[@]}"; do
  n=$((n + 1))
  read -r action kind option lands saver <<<"$row"
  STEP="step $n ($action $kind $option)"
  step "$action" "$kind" "$option" "$lands" "$saver"
done
echo "the table of ${#steps[@]} steps took $((SECONDS - started)) s"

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
[ ! -e "$(folder user default)/uninstall.exe" ] || e2e_fail "a cancelled setup installed into the default folder"
