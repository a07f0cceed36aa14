# Helpers of the show's end-to-end tests (sourced by tests/e2e/show_*.sh; it sources lib.sh).
#
# Each test runs `Tavrin.scr` (the show: "/s" or an empty command line) from a folder of its own,
# with an ini file and a parameter file of its own, on the run's X display, and looks at the screen
# with ImageMagick, at the process with kill -0, and inside Wine with show-probe.exe.
#
# Environment, besides lib.sh's:
#   TAVRIN_TOOLS_DIR   the native tools (tavrin-render, tavrin-params)
# Screenshots go to ${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}.
# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

SHOW_ARTIFACTS="${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}"
SHOW_PID=""
SHOW_DIR=""
SHOW_PROBE_PIDS=()

# show_attach: joins the run (e2e_attach) and makes sure the show and everything the test started
# end with the test (call first in every show test).
show_attach() { e2e_attach_with show_end; }

show_end() {
  if [ -n "$SHOW_PID" ] && kill -0 "$SHOW_PID" 2>/dev/null; then kill "$SHOW_PID" 2>/dev/null || true; fi
  local p
  for p in "${SHOW_PROBE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # Whatever is left of this program on the display (a message box, a window that did not go).
  local id
  for id in $(show_windows '"Tavrin_main"|"Tavrin"|"show-probe"'); do xdotool windowkill "$id" 2>/dev/null || true; done
  show_end_own_display
}

# show_windows PATTERN: X ids of top-level windows whose quoted name matches the extended regex.
show_windows() {
  { xwininfo -root -children 2>/dev/null || true; } | awk -v re="^ +0x[0-9a-f]+ ($1):" '$0 ~ re {print $1}'
}

# show_screen_size: the run's screen as "WIDTH HEIGHT".
show_screen_size() { xdpyinfo | awk '/dimensions:/ {split($2, s, "x"); print s[1], s[2]}'; }

# show_prepare NAME: a fresh folder with Tavrin.scr and the shipped Tavrin.fs1; sets SHOW_DIR.
show_prepare() {
  SHOW_DIR="$(e2e_workdir "show-$1")"
  mkdir -p "$SHOW_ARTIFACTS"
  [ -f "$SHOW_DIR/Tavrin.fs1" ] || e2e_fail "no Tavrin.fs1 in $TAVRIN_WIN64_DIR"
  [ -f "$TAVRIN_WIN64_DIR/e2e-helpers/show-probe.exe" ] || e2e_fail "no show-probe.exe in $TAVRIN_WIN64_DIR/e2e-helpers"
}

# show_write_ini SCENE MODE DEPTH CYCLE: the settings of the test's show (random depth off, no
# music), with the key names in code page 932 bytes as the program reads them.
show_write_ini() {
  printf '[Section]\r\n' >"$SHOW_DIR/Tavrin.ini"
  printf '\x91\x49\x91\xf0=%s\r\n' "$1" >>"$SHOW_DIR/Tavrin.ini"                           # scene
  printf '\x91\x49\x91\xf0\x95\xfb\x96\x40=%s\r\n' "$2" >>"$SHOW_DIR/Tavrin.ini"           # selection mode
  printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab=%s\r\n' "$3" >>"$SHOW_DIR/Tavrin.ini"   # depth
  printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa=0\r\n' >>"$SHOW_DIR/Tavrin.ini"  # random depth
  printf '\xb2\xdd\xc0\xb0\xca\xde\xd9=%s\r\n' "$4" >>"$SHOW_DIR/Tavrin.ini"               # cycling frames
  printf 'BGM\x8b\xe6\x95\xaa=0\r\n' >>"$SHOW_DIR/Tavrin.ini"                               # no music
}

# show_small_palette_params: replaces the folder's Tavrin.fs1 by the shipped one with a palette of
# 16 entries. Every scene then folds some pixel onto the top entry, so colour cycling finds no
# room to shift, shows its message box and leaves the rendered picture on the screen behind it.
show_small_palette_params() {
  local tools="${TAVRIN_TOOLS_DIR:?TAVRIN_TOOLS_DIR is not set}"
  "$tools/tavrin-params" dump "$TAVRIN_WIN64_DIR/Tavrin.fs1" >"$SHOW_DIR/shipped.json" || e2e_fail "tavrin-params dump failed"
  python3 - "$SHOW_DIR/shipped.json" "$SHOW_DIR/small.json" <<'EOF' || e2e_fail "could not write the small palette"
import json, sys
params = json.load(open(sys.argv[1]))
params["Palette"] = ["#%02x%02x%02x" % (17 * i, 128 + 42 * (i % 4), 255 - 17 * i) for i in range(16)]
params["PaletteCount"] = 16
json.dump(params, open(sys.argv[2], "w"))
EOF
  "$tools/tavrin-params" build "$SHOW_DIR/small.json" "$SHOW_DIR/Tavrin.fs1" || e2e_fail "tavrin-params build failed"
}

# show_draws_scene SCENE DEPTH NAME: runs the show (/s) in SHOW_DIR over the parameters of
# show_small_palette_params and fails the test unless it draws exactly what tavrin-render draws from
# the folder's Tavrin.fs1 for SCENE at DEPTH (screenshots NAME*.png); ends the show afterwards.
show_draws_scene() {
  local width height shot differing
  read -r width height <<<"$(show_screen_size)"
  "$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size "${width}x${height}" --scene "$1" --depth "$2" \
    --png "$SHOW_ARTIFACTS/$3-expected.png" >/dev/null || e2e_fail "tavrin-render failed"
  show_start /s
  show_wait_window '"Tavrin"' 60 || e2e_fail "no 'No frames to draw' box within 60 s: the show did not use $SHOW_DIR/Tavrin.fs1"
  shot="$(show_steady_screenshot "$3")"
  differing="$(show_differing_outside_box "$shot" "$SHOW_ARTIFACTS/$3-expected.png" "$3")"
  [ "$differing" = 0 ] || e2e_fail "the show did not draw scene $1 at depth $2: $differing pixels differ (see $SHOW_ARTIFACTS)"
  show_end
  SHOW_PID=""
  e2e_wait_for 10 "" "the show's windows gone" show_no_windows
}

show_no_windows() { [ -z "$(show_windows '"Tavrin_main"|"Tavrin"')" ]; }

# show_start [ARG]: starts Tavrin.scr in SHOW_DIR (with ARG as its argument text; none for an
# empty command line) and waits for its window (show_wait_window).
show_start() {
  e2e_scr "$SHOW_DIR" "$SHOW_DIR/wine.out" "$@"
  SHOW_PID="$E2E_PID"
  show_wait_window '"Tavrin_main"' 30 || e2e_fail "no window 'Tavrin_main' within $(e2e_ceiling 30) s (Tavrin.scr $*)"
}

# show_viewable_window PATTERN: the X id of the first mapped top-level window whose quoted name
# matches (a window Wine has made but not yet shown, or is taking down, does not count).
show_viewable_window() {
  local id
  for id in $(show_windows "$1"); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# show_differing_outside_box SHOT EXPECTED NAME [DRAW...]: how many pixels of the screenshot SHOT
# differ from the picture EXPECTED, leaving out the rectangle of the "Tavrin" message box in front
# of the show and whatever the ImageMagick DRAW arguments blacken on both; exact on a 24-bit
# display (the 1 % fuzz only forgives a display that rounds channels). The masked pictures and
# their difference go to SHOW_ARTIFACTS as NAME-*.png.
show_differing_outside_box() {
  local shot="$1" expected="$2" name="$3" box info bx by bw bh
  shift 3
  box="$(show_viewable_window '"Tavrin"')" || e2e_fail "no message box in front of the show"
  info="$(xwininfo -id "$box")"
  bx="$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
  by="$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
  bw="$(awk '/Width:/ {print $2}' <<<"$info")"
  bh="$(awk '/Height:/ {print $2}' <<<"$info")"
  local mask=(-fill black -draw "rectangle $bx,$by $((bx + bw - 1)),$((by + bh - 1))" "$@")
  convert "$shot" -alpha off "${mask[@]}" "$SHOW_ARTIFACTS/$name-got-masked.png"
  convert "$expected" -alpha off "${mask[@]}" "$SHOW_ARTIFACTS/$name-expected-masked.png"
  compare -metric AE -fuzz 1% "$SHOW_ARTIFACTS/$name-got-masked.png" "$SHOW_ARTIFACTS/$name-expected-masked.png" \
    "$SHOW_ARTIFACTS/$name-diff.png" 2>&1 || true
}

# show_wait_window PATTERN SECONDS: waits for such a window; false when it did not come within
# e2e_ceiling SECONDS. Fails the test when the show ends first.
show_wait_window() {
  local limit started=$SECONDS
  limit="$(e2e_ceiling "$2")"
  until show_viewable_window "$1" >/dev/null; do
    e2e_alive "$SHOW_PID" || e2e_fail "Tavrin.scr ended while waiting for $1"
    [ $((SECONDS - started)) -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# show_heavy_params: the shipped parameters with the file's own scene made very costly: Newton's
# method for z^n + 1 = 0 with n = 100000, so every band but the first (whose points escape at
# once) takes many seconds. The ini file must pick
# a scene outside 0..13 for the show to draw the file's own scene.
show_heavy_params() {
  local tools="${TAVRIN_TOOLS_DIR:?TAVRIN_TOOLS_DIR is not set}"
  "$tools/tavrin-params" dump "$TAVRIN_WIN64_DIR/Tavrin.fs1" >"$SHOW_DIR/shipped.json" || e2e_fail "tavrin-params dump failed"
  python3 - "$SHOW_DIR/shipped.json" "$SHOW_DIR/heavy.json" <<'EOF' || e2e_fail "could not write the heavy scene"
import json, sys
params = json.load(open(sys.argv[1]))
params.update({"FormulaId": 27, "P1Re": 100000, "P1Im": 0, "XMin": -1.5, "XMax": 1.5, "YMin": -1.125, "YMax": 1.125})
json.dump(params, open(sys.argv[2], "w"))
EOF
  "$tools/tavrin-params" build "$SHOW_DIR/heavy.json" "$SHOW_DIR/Tavrin.fs1" || e2e_fail "tavrin-params build failed"
}

# show_own_display NAME XEPHYR-ARGS...: the test's own Xephyr (e2e_start_xephyr's arguments) on the
# Xephyr display, made the test's DISPLAY, and a Wine prefix of the test's own started afresh on
# it; with `norandr` first among the arguments, its X11 driver reads the monitors from Xinerama.
# Both go when the test ends.
SHOW_XEPHYR_PID=""
SHOW_OWN_PREFIX=""
show_own_display() {
  local name="$1" randr=Y
  shift
  if [ "$1" = norandr ]; then
    randr=N
    shift
  fi
  e2e_start_xephyr "$(e2e_xephyr_display)" "$@"
  SHOW_XEPHYR_PID="$E2E_XEPHYR_PID"
  export DISPLAY
  DISPLAY="$(e2e_xephyr_display)"
  SHOW_OWN_PREFIX="$E2E_ROOT/work/$name-prefix"
  e2e_make_prefix "$SHOW_OWN_PREFIX"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d "$randr" /f >/dev/null 2>&1 ||
    e2e_fail "could not set UseXRandR in the test's prefix"
  # The display's layout is read when the prefix's first program starts: start afresh.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p 2>/dev/null || true
  # The first program after the restart starts the prefix's session on the new display (the boot
  # programs, the desktop window), which a busy machine can make slow; the test goes on once a
  # program has run there and ended cleanly (each failure is said, with Wine's own words).
  e2e_wait_for 60 "" "a Wine program running cleanly on $DISPLAY after the restart" show_probe_runs
}
show_probe_runs() { show_probe screen >/dev/null; }

# (show_end's last step) the test's own prefix's server and Xephyr go, when there are any.
show_end_own_display() {
  if [ -n "$SHOW_OWN_PREFIX" ]; then WINEPREFIX="$SHOW_OWN_PREFIX" wineserver -k 2>/dev/null || true; fi
  if [ -n "$SHOW_XEPHYR_PID" ]; then
    kill "$SHOW_XEPHYR_PID" 2>/dev/null || true
    wait "$SHOW_XEPHYR_PID" 2>/dev/null || true
  fi
  SHOW_OWN_PREFIX=""
  SHOW_XEPHYR_PID=""
}

# show_answer_box: presses the OK button of the show's "Tavrin" message box (Return, with the
# pointer over the box: the display has no window manager to give it the keyboard) and waits until
# its X window is gone.
show_answer_box() {
  local box bx by bw bh
  box="$(show_viewable_window '"Tavrin"')" || e2e_fail "no message box to answer"
  read -r bx by bw bh < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) key Return
  e2e_wait_for 10 "$SHOW_PID" "the message box closing on Return" show_window_gone "$box"
}
show_window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

# show_wait_goes_on NAME: after a message box of the show is answered (show_answer_box), waits
# until the screen changes (screenshots NAME): the show has left the box and draws again (the melt,
# the next scene), so it takes input on all its windows again.
show_wait_goes_on() {
  local reference="$SHOW_ARTIFACTS/$1-reference.png"
  show_screenshot "$1" >/dev/null
  cp "$SHOW_ARTIFACTS/$1.png" "$reference"
  show_wait_screen "$1" "the show drawing again after its message box" show_differs_from "$reference" >/dev/null
}
show_differs_from() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }

# show_probe ARGS...: runs show-probe.exe and prints its output; when it fails, says so on stderr
# with its status and Wine's errors (a caller in a command substitution under `set -e` would
# otherwise end the test without a word), and returns its status.
show_probe() {
  local err status=0
  err="$(mktemp)"
  WINEDEBUG="$WINEDEBUG,err+all" wine "$TAVRIN_WIN64_DIR/e2e-helpers/show-probe.exe" "$@" 2>"$err" || status=$?
  if [ "$status" != 0 ]; then
    echo "show-probe $* ended with status $status (DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX); its stderr:" >&2
    tail -n 20 "$err" >&2
  fi
  rm -f "$err"
  return "$status"
}

# show_probe_background ARGS...: the same, left running (paint and cover windows); returns when
# its window is up.
show_probe_background() {
  e2e_helper show-probe "$SHOW_DIR/probe.out" "$@"
  SHOW_PROBE_PIDS+=("$E2E_PID")
  e2e_wait_line "$SHOW_DIR/probe.out" '^shown' 30 >/dev/null
}

# show_cycling_log_line LOG: waits for the show's first line naming a presenter in LOG (its
# TAVRIN_LOG) and prints it.
show_cycling_log_line() {
  local limit started=$SECONDS
  limit="$(e2e_ceiling 90)"
  until grep -q '^cycling presenter=' "$1" 2>/dev/null; do
    e2e_alive "$SHOW_PID" || e2e_fail "the show ended before it logged its cycling"
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "no cycling line in $1 within $limit s"
    sleep 0.1
  done
  grep -m1 '^cycling presenter=' "$1"
}

# show_end_by_key: a key ends the show within 3 s.
show_end_by_key() {
  show_input_ends_show 3000 xdotool key space >/dev/null
  SHOW_PID=""
}

# show_wait_screen NAME WHAT CHECK...: takes screenshots (NAME) until `CHECK... SHOT` says yes and
# prints the last one's path; how soon that comes depends on how busy the machine is, so only a
# show that never gets there meets the ceiling (e2e_ceiling 30). Fails at once when the show ends
# first. WHAT says what was awaited.
show_wait_screen() {
  local name="$1" what="$2"
  shift 2
  SHOW_SHOT=""
  e2e_wait_for 30 "$SHOW_PID" "$what" show_screen_says "$name" "$@"
  echo "$SHOW_SHOT"
}
show_screen_says() {
  local name="$1"
  shift
  SHOW_SHOT="$(show_screenshot "$name")"
  "$@" "$SHOW_SHOT"
}

# show_steady_screenshot NAME: screenshots (NAME) until two in a row are the same, and prints the
# last one's path: the screen has settled (a picture behind a message box, a repaint done).
show_steady_screenshot() {
  local previous="$SHOW_ARTIFACTS/$1-previous.png"
  show_screenshot "$1" >/dev/null
  cp "$SHOW_ARTIFACTS/$1.png" "$previous"
  show_wait_screen "$1" "the screen settled ($1)" show_same_as "$previous"
}
# show_same_as REFERENCE SHOT: SHOT has the pixels REFERENCE has; else SHOT becomes the reference.
show_same_as() {
  [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ] && return 0
  cp "$2" "$1"
  return 1
}

# show_screenshot NAME: the whole screen into the artifacts folder; prints the file's path.
show_screenshot() {
  local out="$SHOW_ARTIFACTS/$1.png"
  import -display "$DISPLAY" -window root "$out" || e2e_fail "no screenshot"
  echo "$out"
}

# show_expect_alive_for MS: the show must still run after MS milliseconds.
show_expect_alive_for() {
  sleep "$(awk -v ms="$1" 'BEGIN {printf "%.3f", ms / 1000}')"
  kill -0 "$SHOW_PID" 2>/dev/null || e2e_fail "the show ended although it should still run"
}

# show_input_ends_show MS COMMAND...: runs the command that gives the show its input (xdotool ...,
# show_probe close); the show's process must be gone within MS milliseconds of the moment the
# command has delivered it (when it returns: xdotool has handed the event to the X server, the
# probe has posted its message). The command's own start-up (a process, an X connection, for the
# probe a Wine program) is the harness's cost, not the show's, and can take seconds on a busy
# machine, so it is left out; a show that ignores or holds up the input still fails. Prints how
# many milliseconds the show took; says on stderr how long the command took.
show_input_ends_show() {
  local limit="$1" start given end
  shift
  start=$(date +%s%N)
  "$@" >/dev/null
  given=$(date +%s%N)
  while e2e_alive "$SHOW_PID"; do
    end=$(date +%s%N)
    [ $(((end - given) / 1000000)) -le "$limit" ] ||
      e2e_fail "the show still runs $limit ms after '$*' gave its input (the command took $(((given - start) / 1000000)) ms)"
    sleep 0.005
  done
  end=$(date +%s%N)
  e2e_log "'$*' took $(((given - start) / 1000000)) ms to give its input; the show ended $(((end - given) / 1000000)) ms later"
  echo $(((end - given) / 1000000))
}

# show_pixel_count IMAGE GEOMETRY COLOUR: pixels of the colour (#rrggbb) in the region WxH+X+Y (which
# must lie inside the image): the region's size less the pixels that differ from a plain field of
# the colour.
show_pixel_count() {
  local size="${2%%+*}" tmp differing
  tmp="$(mktemp -d)"
  convert "$1" -crop "$2" +repage -alpha off "$tmp/region.png"
  convert -size "$size" "xc:$3" -alpha off "$tmp/plain.png"
  differing="$(compare -metric AE "$tmp/region.png" "$tmp/plain.png" null: 2>&1 || true)"
  rm -rf "$tmp"
  [[ "$differing" =~ ^[0-9]+$ ]] || e2e_fail "could not count the pixels of $3 in $2 of $1: $differing"
  echo $((${size%x*} * ${size#*x} - differing))
}
