# Shell library of the end-to-end tests: the real Tavrin.scr under Wine on a virtual X display.
# Source it from bash:  . "$TAVRIN_SOURCE_DIR/tests/e2e/lib.sh"
#
# One run of the tests shares one Xvfb and one fresh Wine prefix (CTest fixture "tavrin_wine":
# e2e_setup makes them, e2e_cleanup removes them); each test attaches to them with e2e_attach.
#
# Environment:
#   TAVRIN_E2E_DISPLAY  X display of the run (default :41)
#   TAVRIN_E2E_SCREEN   its screen size, WxH (default 1024x768)
#   TAVRIN_E2E_STATE    file where e2e_setup leaves the run's facts for the tests (required by
#                       e2e_setup, e2e_attach, e2e_cleanup; CTest sets it)
#   TAVRIN_WIN64_DIR    the Windows build with Tavrin.scr, Tavrin.fs1 and e2e-helpers/*.exe
#   TAVRIN_E2E_KEEP     1: e2e_cleanup leaves the prefix and the test folders for a look
#   TAVRIN_E2E_XEPHYR_DISPLAY  X display for a test's own Xephyr (several monitors), default: the
#                       number after the run's display
#   TAVRIN_E2E_CEILING  seconds: the least any wait for a program's start, line, window or end
#                       gives up after (default 180; see E2E_CEILING)
#
# After e2e_attach: DISPLAY, WINEPREFIX, WINEDEBUG=-all, WINEDLLOVERRIDES are exported;
# E2E_ROOT is the run's temporary folder.
#
# Writing a test: a file tests/e2e/<name>_test.sh becomes the CTest test e2e_<name> by itself.
#
#   #!/usr/bin/env bash
#   set -euo pipefail
#   . "$(dirname "$0")/lib.sh"
#   e2e_attach                                   # display + prefix; kills what you start at exit
#   dir="$(e2e_workdir my-case)"                 # fresh folder with Tavrin.scr and Tavrin.fs1
#   e2e_scr "$dir" "$dir/out.txt" /p 1234        # words, joined with blanks as Windows passes them
#   e2e_expect_exit "$E2E_PID" 10 "what it is"   # or e2e_expect_alive PID SECONDS WHAT
#   echo "my case: passed"
#
# Functions: e2e_workdir, e2e_winpath, e2e_scr, e2e_helper (tests/e2e/helpers/*.exe, built by the
# Windows preset), e2e_track, e2e_wait_line, e2e_wait_for, e2e_alive, e2e_wait_exit, e2e_expect_exit,
# e2e_expect_alive, e2e_window_ids, e2e_window_exists, e2e_wait_window, e2e_screenshot,
# e2e_pixel, e2e_key, e2e_click, e2e_fail, e2e_log, e2e_xephyr_display; for other scripts
# e2e_start_xvfb, e2e_start_xephyr, e2e_wait_x_server, e2e_make_prefix, e2e_wine_env. Each says below what it takes.

# Read once, however many helper files source it.
[ -z "${E2E_LIB_LOADED:-}" ] || return 0
E2E_LIB_LOADED=1
E2E_DISPLAY="${TAVRIN_E2E_DISPLAY:-:41}"
E2E_SCREEN="${TAVRIN_E2E_SCREEN:-1024x768}"
E2E_PIDS=()
# The process writing each output file that e2e_scr and e2e_helper started.
declare -gA E2E_WRITERS=()
# Waits follow what the program does: a wait for a line, a window or an end returns as soon as it
# comes, and fails at once when the program that should bring it has ended. The time a test names
# is only what it expects on a quiet machine; the wait gives up no sooner than E2E_CEILING
# seconds, because a Wine program's start on a busy two-core machine (a prefix still settling
# after its first boot, a build or another test on the other core) can take a minute and more.
# Only a program that hangs meets the ceiling.
E2E_CEILING="${TAVRIN_E2E_CEILING:-180}"

e2e_log() { echo "[e2e $(date +%H:%M:%S)] $*" >&2; }

# e2e_ceiling SECONDS: how long a wait a test expects to take SECONDS may last before it gives up.
e2e_ceiling() { echo $(($1 > E2E_CEILING ? $1 : E2E_CEILING)); }
e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Wine without its add-on installers, without desktop menu entries, and quiet.
e2e_wine_env() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
}

# e2e_wait_x_server DISPLAY PID NAME: waits up to 10 s until the X server NAME (process PID) on
# DISPLAY answers; fails the test when it ends first or does not answer.
e2e_wait_x_server() {
  local display="$1" pid="$2" name="$3" i
  for i in $(seq 1 100); do
    if xdpyinfo -display "$display" >/dev/null 2>&1; then return 0; fi
    kill -0 "$pid" 2>/dev/null || e2e_fail "$name $display did not start"
    sleep 0.1
  done
  e2e_fail "$name $display did not answer within 10 s"
}

# e2e_start_xvfb DISPLAY WxH: starts Xvfb and waits until it answers; sets E2E_XVFB_PID.
e2e_start_xvfb() {
  local display="$1" size="$2" n="${1#:}"
  if xdpyinfo -display "$display" >/dev/null 2>&1; then
    e2e_fail "display $display is already in use; choose another with TAVRIN_E2E_DISPLAY"
  fi
  rm -f "/tmp/.X${n}-lock" "/tmp/.X11-unix/X${n}" 2>/dev/null || true
  setsid Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
  E2E_XVFB_PID=$!
  e2e_wait_x_server "$display" "$E2E_XVFB_PID" Xvfb
}

# e2e_start_xephyr DISPLAY WxH...: Xephyr as a window of the current DISPLAY, with Xinerama and
# one monitor per size given, side by side from the left (Wine sees them as monitors once its X11
# driver is told not to use XRandR, which sees one screen); with -resizeable among the arguments,
# one head whose resolution RandR can change instead. Waits until it answers; sets E2E_XEPHYR_PID.
e2e_start_xephyr() {
  local display="$1" n="${1#:}" screens=() options=(+xinerama) size
  shift
  if xdpyinfo -display "$display" >/dev/null 2>&1; then
    e2e_fail "display $display is already in use; choose another with TAVRIN_E2E_XEPHYR_DISPLAY"
  fi
  for size in "$@"; do
    case "$size" in
      -resizeable) options=(-resizeable) ;;  # one head whose size RandR can change (no Xinerama)
      *) screens+=(-screen "$size") ;;
    esac
  done
  rm -f "/tmp/.X${n}-lock" "/tmp/.X11-unix/X${n}" 2>/dev/null || true
  setsid Xephyr "$display" "${options[@]}" "${screens[@]}" -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
  E2E_XEPHYR_PID=$!
  e2e_wait_x_server "$display" "$E2E_XEPHYR_PID" Xephyr
}

# e2e_xephyr_display: the display for a test's own Xephyr (TAVRIN_E2E_XEPHYR_DISPLAY, or the number
# after the run's display).
e2e_xephyr_display() {
  local run="${E2E_DISPLAY:-:41}"
  echo "${TAVRIN_E2E_XEPHYR_DISPLAY:-:$((${run#:} + 1))}"
}

# e2e_make_prefix DIR: a fresh 64-bit Wine prefix in DIR, booted once, its wineserver kept running.
e2e_make_prefix() {
  export WINEPREFIX="$1"
  e2e_wine_env
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p 2>/dev/null || true    # persistent: one server for the whole run
  # Into a file, not a pipe: the programs wineboot leaves running would hold a pipe open.
  local boot="$WINEPREFIX/../wineboot.log"
  wineboot -i >"$boot" 2>&1 ||
    e2e_fail "wineboot -i failed (status $?) in $WINEPREFIX: $(tr -d '\r' <"$boot" | tail -5)"
  # The prefix's own processes may still be settling after wineboot: start a small window program
  # until it runs cleanly twice in a row, so the first test does not meet a half-ready Wine.
  local helper="${TAVRIN_WIN64_DIR:-}/e2e-helpers/window-helper.exe" good=0 tries=0 out
  [ -f "$helper" ] || return 0
  while [ "$good" -lt 2 ]; do
    tries=$((tries + 1))
    [ "$tries" -le 10 ] || e2e_fail "Wine does not run a program cleanly in $WINEPREFIX"
    if out="$(timeout "$(e2e_ceiling 30)" wine "$helper" --exit-after 300 2>&1)"; then
      good=$((good + 1))
    else
      good=0
      e2e_log "warm-up run $tries failed (status $?): $(echo "$out" | tr -d '\r' | tail -3)"
    fi
  done
}

# e2e_setup: Xvfb + fresh prefix for a run; writes TAVRIN_E2E_STATE.
e2e_setup() {
  [ -n "${TAVRIN_E2E_STATE:-}" ] || e2e_fail "TAVRIN_E2E_STATE is not set"
  [ -f "${TAVRIN_WIN64_DIR:-}/Tavrin.scr" ] ||
    e2e_fail "no Tavrin.scr in '${TAVRIN_WIN64_DIR:-}': build the windows-x64 preset first"
  if [ -f "$TAVRIN_E2E_STATE" ]; then e2e_cleanup || true; fi
  local root
  root="$(mktemp -d /tmp/tavrin-e2e.XXXXXX)"
  local started=$SECONDS
  e2e_start_xvfb "$E2E_DISPLAY" "$E2E_SCREEN"
  export DISPLAY="$E2E_DISPLAY"
  # Written before the prefix is made, so that cleanup ends this Xvfb and the prefix's server
  # even when making the prefix fails.
  {
    echo "E2E_ROOT='$root'"
    echo "E2E_XVFB_PID='$E2E_XVFB_PID'"
    echo "E2E_DISPLAY='$E2E_DISPLAY'"
    echo "E2E_SCREEN='$E2E_SCREEN'"
  } >"$TAVRIN_E2E_STATE"
  e2e_make_prefix "$root/prefix"
  e2e_log "Xvfb $E2E_DISPLAY ($E2E_SCREEN) and a fresh Wine prefix in $root/prefix, ready in $((SECONDS - started)) s"
}

# e2e_attach: joins the run's display and prefix (call first in every test).
e2e_attach() {
  [ -f "${TAVRIN_E2E_STATE:-}" ] || e2e_fail "no e2e state at '${TAVRIN_E2E_STATE:-}': the fixture did not run"
  # shellcheck disable=SC1090
  . "$TAVRIN_E2E_STATE"
  export DISPLAY="$E2E_DISPLAY" WINEPREFIX="$E2E_ROOT/prefix"
  e2e_wine_env
  xdpyinfo >/dev/null 2>&1 || e2e_fail "display $DISPLAY does not answer"
  trap e2e_end_test EXIT
}

# e2e_attach_with COMMANDS: e2e_attach, and the commands (the test's own clean-up) run when the
# test ends, before e2e_end_test.
e2e_attach_with() {
  e2e_attach
  trap "$1; e2e_end_test" EXIT
}

# e2e_cleanup: ends the run's Wine processes and Xvfb and removes the temporary folder.
e2e_cleanup() {
  [ -f "${TAVRIN_E2E_STATE:-}" ] || return 0
  # shellcheck disable=SC1090
  . "$TAVRIN_E2E_STATE"
  e2e_wine_env
  WINEPREFIX="$E2E_ROOT/prefix" wineserver -k 2>/dev/null || true
  if [ -n "${E2E_XVFB_PID:-}" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do kill -0 "$E2E_XVFB_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ "${TAVRIN_E2E_KEEP:-0}" != 1 ]; then rm -rf "$E2E_ROOT"; fi
  rm -f "$TAVRIN_E2E_STATE"
}

# ---- inside a test -----------------------------------------------------------------------------

# Kills what the test started (registered with e2e_track) when the test script exits.
e2e_end_test() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
e2e_track() { E2E_PIDS+=("$1"); }

# e2e_workdir NAME: a fresh folder for one case with Tavrin.scr (and Tavrin.fs1 when built) in
# it; prints its path.
e2e_workdir() {
  local dir="$E2E_ROOT/work/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$TAVRIN_WIN64_DIR/Tavrin.scr" "$dir/"
  if [ -f "$TAVRIN_WIN64_DIR/Tavrin.fs1" ]; then cp "$TAVRIN_WIN64_DIR/Tavrin.fs1" "$dir/"; fi
  echo "$dir"
}

# e2e_winpath PATH: the Windows name of a Linux path (drive Z: is the Linux root).
e2e_winpath() {
  local p="$1"
  echo "Z:${p//\//\\}"
}

# e2e_scr DIR OUTFILE ARGS...: starts DIR/Tavrin.scr with ARGS (one argument text, as Windows
# passes it) in the background; E2E_PID is its process.
e2e_scr() {
  local dir="$1" out="$2"
  shift 2
  (cd "$dir" && exec wine "$dir/Tavrin.scr" "$@") >"$out" 2>&1 &
  E2E_PID=$!
  e2e_track "$E2E_PID"
  E2E_WRITERS["$out"]="$E2E_PID"
}

# e2e_helper NAME OUTFILE ARGS...: starts the test helper TAVRIN_WIN64_DIR/e2e-helpers/NAME.exe;
# E2E_PID is its process.
e2e_helper() {
  local name="$1" out="$2"
  shift 2
  local exe="$TAVRIN_WIN64_DIR/e2e-helpers/$name.exe"
  [ -f "$exe" ] || e2e_fail "no helper $exe: build the windows-x64 preset"
  wine "$exe" "$@" >"$out" 2>&1 &
  E2E_PID=$!
  e2e_track "$E2E_PID"
  E2E_WRITERS["$out"]="$E2E_PID"
}

# e2e_wait_line FILE REGEX SECONDS [PID]: waits for a line matching REGEX (grep -E) and prints the
# first. PID (default: the process e2e_scr or e2e_helper started writing FILE) is the writer: when
# it ends without the line, the wait fails at once. Gives up after e2e_ceiling SECONDS.
e2e_wait_line() {
  local file="$1" regex="$2" limit writer="${4:-${E2E_WRITERS[$1]:-}}" started=$SECONDS
  limit="$(e2e_ceiling "$3")"
  while :; do
    if grep -E -m1 "$regex" "$file" 2>/dev/null; then return 0; fi
    if [ -n "$writer" ] && ! e2e_alive "$writer"; then
      grep -E -m1 "$regex" "$file" 2>/dev/null && return 0  # written as it ended
      echo "--- $file:" >&2
      cat "$file" >&2 || true
      e2e_fail "no line matching '$regex' in $file: the program writing it ended without it"
    fi
    [ $((SECONDS - started)) -lt "$limit" ] || break
    sleep 0.1
  done
  echo "--- $file:" >&2
  cat "$file" >&2 || true
  e2e_fail "no line matching '$regex' in $file within $limit s"
}

# e2e_wait_for SECONDS PID WHAT COMMAND...: runs COMMAND (in this shell) every 0.1 s until it
# succeeds. Fails the test at once when process PID (none: "") has ended first, and when e2e_ceiling
# SECONDS have gone by; WHAT says what was awaited.
e2e_wait_for() {
  local limit pid="$2" what="$3" started=$SECONDS
  limit="$(e2e_ceiling "$1")"
  shift 3
  until "$@"; do
    [ -z "$pid" ] || e2e_alive "$pid" || e2e_fail "the program ended before $what"
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "not within $limit s: $what"
    sleep 0.1
  done
}

# e2e_alive PID: the process runs (one that has ended but is not yet reaped does not count).
e2e_alive() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [ "${stat%% *}" != Z ]
}

# e2e_wait_exit PID SECONDS: 0 when the process ended within SECONDS (its exit status is then in
# E2E_STATUS), 1 when it still runs. SECONDS is exact: e2e_expect_alive uses it to say the
# process lived that long.
e2e_wait_exit() {
  local pid="$1" limit="$2" started
  started=$(date +%s%N)
  while e2e_alive "$pid"; do
    [ $((($(date +%s%N) - started) / 1000000)) -lt $((limit * 1000)) ] || return 1
    sleep 0.1
  done
  E2E_STATUS=0
  wait "$pid" 2>/dev/null || E2E_STATUS=$?
  return 0
}

# e2e_expect_exit PID SECONDS WHAT: fails the test unless the process ends with status 0, waiting
# for that e2e_ceiling SECONDS at most (it says how long it took).
e2e_expect_exit() {
  local started=$SECONDS limit
  limit="$(e2e_ceiling "$2")"
  e2e_wait_exit "$1" "$limit" || e2e_fail "$3: still running after $limit s"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$3: ended with status $E2E_STATUS"
  e2e_log "ok: $3 (ended after $((SECONDS - started)) s)"
}

# e2e_expect_alive PID SECONDS WHAT: fails the test if the process ends within SECONDS.
e2e_expect_alive() {
  if e2e_wait_exit "$1" "$2"; then e2e_fail "$3: ended (status $E2E_STATUS) within $2 s"; fi
  e2e_log "ok: $3 (still running after $2 s)"
}

# Top-level X windows by exact title.
e2e_window_ids() { xdotool search --name "^$1\$" 2>/dev/null || true; }
e2e_window_exists() { [ -n "$(e2e_window_ids "$1")" ]; }
# e2e_wait_window TITLE SECONDS: waits until a window with that title exists (e2e_ceiling SECONDS
# at most).
e2e_wait_window() {
  local limit started=$SECONDS
  limit="$(e2e_ceiling "$2")"
  until e2e_window_exists "$1"; do
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "no window titled '$1' within $limit s"
    sleep 0.1
  done
}

# e2e_screenshot FILE: the whole virtual screen as a PNG.
e2e_screenshot() { import -window root "$1"; }

# e2e_pixel FILE X Y: prints "R G B" (0..255) of one pixel of a screenshot.
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# e2e_key KEY [TITLE]: gives the window with TITLE (default: whatever has the focus) the key.
e2e_key() {
  if [ -n "${2:-}" ]; then
    local id
    id="$(e2e_window_ids "$2" | head -n1)"
    [ -n "$id" ] || e2e_fail "no window titled '$2' for key $1"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --window "$id" "$1"
  else
    xdotool key "$1"
  fi
}

# e2e_click X Y: a left click at a screen point.
e2e_click() { xdotool mousemove "$1" "$2" click 1; }
