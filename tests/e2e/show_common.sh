# Helpers of the show's end-to-end tests (sourced by tests/e2e/show_*.sh after lib.sh).
#
# Each test runs `Tavrin.scr` (the show: "/s" or an empty command line) from a folder of its own,
# with an ini file and a parameter file of its own, on the run's X display, and looks at the screen
# with ImageMagick, at the process with kill -0, and inside Wine with show-probe.exe.
#
# Environment, besides lib.sh's:
#   TAVRIN_TOOLS_DIR   the native tools (tavrin-render, tavrin-params)
# Screenshots go to ${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}.

SHOW_ARTIFACTS="${TAVRIN_E2E_ARTIFACTS:-$PWD/e2e-artifacts}"
SHOW_PID=""
SHOW_DIR=""
SHOW_PROBE_PIDS=()

show_end() {
  if [ -n "$SHOW_PID" ] && kill -0 "$SHOW_PID" 2>/dev/null; then kill "$SHOW_PID" 2>/dev/null || true; fi
  local p
  for p in "${SHOW_PROBE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # Whatever is left of this program on the display (a message box, a window that did not go).
  local id
  for id in $(show_windows '"Tavrin_main"|"Tavrin"|"show-probe"'); do xdotool windowkill "$id" 2>/dev/null || true; done
}

# show_windows PATTERN: X ids of top-level windows whose quoted name matches the extended regex.
show_windows() {
  { xwininfo -root -children 2>/dev/null || true; } | awk -v re="^ +0x[0-9a-f]+ ($1):" '$0 ~ re {print $1}'
}

# show_prepare NAME: a fresh folder with Tavrin.scr and the shipped Tavrin.fs1; sets SHOW_DIR.
show_prepare() {
  SHOW_DIR="$E2E_ROOT/show-$1"
  rm -rf "$SHOW_DIR"
  mkdir -p "$SHOW_DIR" "$SHOW_ARTIFACTS"
  cp "$TAVRIN_WIN64_DIR/Tavrin.scr" "$SHOW_DIR/"
  cp "$TAVRIN_WIN64_DIR/Tavrin.fs1" "$SHOW_DIR/" || e2e_fail "no Tavrin.fs1 in $TAVRIN_WIN64_DIR"
  [ -x "$TAVRIN_WIN64_DIR/e2e-helpers/show-probe.exe" ] || e2e_fail "no show-probe.exe in $TAVRIN_WIN64_DIR/e2e-helpers"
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

# show_start ARGS...: starts Tavrin.scr with ARGS in SHOW_DIR and waits up to 30 s for its window.
show_start() {
  (cd "$SHOW_DIR" && exec wine Tavrin.scr "$@" >"$SHOW_DIR/wine.out" 2>"$SHOW_DIR/wine.err") &
  SHOW_PID=$!
  show_wait_window '"Tavrin_main"' 30 || e2e_fail "no window 'Tavrin_main' within 30 s (Tavrin.scr $*)"
}

# show_wait_window PATTERN SECONDS: waits for a top-level window; false when it did not come or the
# show ended first.
show_wait_window() {
  local i
  for i in $(seq 1 $(($2 * 10))); do
    [ -n "$(show_windows "$1" | head -n1)" ] && return 0
    kill -0 "$SHOW_PID" 2>/dev/null || e2e_fail "Tavrin.scr ended while waiting for $1"
    sleep 0.1
  done
  return 1
}

# show_probe ARGS...: runs show-probe.exe and prints its output.
show_probe() { wine "$TAVRIN_WIN64_DIR/e2e-helpers/show-probe.exe" "$@"; }

# show_probe_background ARGS...: the same, left running (paint and cover windows).
show_probe_background() {
  wine "$TAVRIN_WIN64_DIR/e2e-helpers/show-probe.exe" "$@" >"$SHOW_DIR/probe.out" 2>&1 &
  SHOW_PROBE_PIDS+=($!)
  local i
  for i in $(seq 1 300); do
    grep -q shown "$SHOW_DIR/probe.out" 2>/dev/null && return 0
    sleep 0.1
  done
  e2e_fail "show-probe $1 did not show its window"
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

# show_expect_gone_within MS: the show's process must be gone within MS milliseconds of now;
# prints how long it took.
show_expect_gone_within() {
  local start end
  start=$(date +%s%N)
  while kill -0 "$SHOW_PID" 2>/dev/null; do
    end=$(date +%s%N)
    [ $(((end - start) / 1000000)) -le "$1" ] || e2e_fail "the show still runs $1 ms after the input"
    sleep 0.005
  done
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# show_pixel_count IMAGE GEOMETRY COLOUR: pixels of the colour (#rrggbb) in the region WxH+X+Y.
show_pixel_count() {
  convert "$1" -crop "$2" +repage -alpha off -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:round(mean*w*h)]' info:
}
