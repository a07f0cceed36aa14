#!/usr/bin/env bash
# Where tavrin takes its settings and parameters from: Tavrin.ini and Tavrin.fs1 in
# $XDG_CONFIG_HOME/tavrin (ahead of ~/.config/tavrin), read with the Windows program's rules; the
# options on top of the ini file; -params naming a file elsewhere; a named file that is missing
# gives the built-in parameters and one line on standard error. Each time the screen must show
# exactly tavrin-render's picture of the settings that should have won.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
x11_start_xvfb 320x240

tools="${TAVRIN_TOOLS_DIR:?TAVRIN_TOOLS_DIR is not set}"
"$tools/tavrin-params" dump "${TAVRIN_BINARY_DIR:?}/data/Tavrin.fs1" >"$X11_WORK/shipped.json"

# params_variant OUT.fs1 BAND_HEIGHT PALETTE_KIND: the shipped parameters with another band height
# and the palette reversed or rotated, so a picture shows which file was read.
params_variant() {
  mkdir -p "$(dirname "$1")"
  python3 - "$X11_WORK/shipped.json" "$X11_WORK/variant.json" "$2" "$3" <<'EOF'
import json, sys
params = json.load(open(sys.argv[1]))
palette = params["Palette"]
params["Palette"] = palette[::-1] if sys.argv[4] == "reversed" else palette[20000:] + palette[:20000]
params["BandHeight"] = int(sys.argv[3])
json.dump(params, open(sys.argv[2], "w"))
EOF
  "$tools/tavrin-params" build "$X11_WORK/variant.json" "$1" >/dev/null
}

# write_ini FILE SCENE MODE DEPTH: settings with random depth off, key names in code page 932.
write_ini() {
  mkdir -p "$(dirname "$1")"
  {
    printf '[Section]\r\n\x91\x49\x91\xf0=%s\r\n\x91\x49\x91\xf0\x95\xfb\x96\x40=%s\r\n' "$2" "$3"
    printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab=%s\r\n' "$4"
    printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa=0\r\n'
  } >"$1"
}

# expect_picture NAME TAVRIN-RENDER-ARGS... -- TAVRIN-ARGS...: the held picture matches.
expect_picture() {
  local name="$1"
  shift
  local render=()
  while [ "$1" != -- ]; do render+=("$1"); shift; done
  shift
  x11_render "$X11_WORK/$name.png" --size 320x240 "${render[@]}"
  TAVRIN_HOLD_PICTURE=1 x11_hack -root "$@"
  x11_wait_picture "$X11_WORK/$name.png" "settings-$name" 60
  kill -TERM "$HACK_PID"
  x11_wait_gone "$HACK_PID" 5 || x11_fail "$name: SIGTERM did not end tavrin"
}

xdg="$X11_WORK/xdg"
params_variant "$xdg/tavrin/Tavrin.fs1" 24 reversed
write_ini "$xdg/tavrin/Tavrin.ini" 5 0 30
# A decoy in ~/.config/tavrin: XDG_CONFIG_HOME comes first.
write_ini "$X11_WORK/home/.config/tavrin/Tavrin.ini" 9 0 90
export X11_XDG_CONFIG_HOME="$xdg"

expect_picture ini --params "$xdg/tavrin/Tavrin.fs1" --scene 5 --depth 30 --
echo "Tavrin.ini and Tavrin.fs1 from \$XDG_CONFIG_HOME/tavrin: scene 5 at depth 30 with that file's palette"

params_variant "$X11_WORK/other.fs1" 7 rotated
expect_picture options --params "$X11_WORK/other.fs1" --scene 2 --depth 25 -- \
  -scene 2 --depth 25 -params "$X11_WORK/other.fs1"
echo "the options go on top of the ini file, and -params names another file"

expect_picture missing --scene 5 --depth 30 -- -params "$X11_WORK/nothing-here.fs1"
grep -q "no parameter file $X11_WORK/nothing-here.fs1; using the built-in parameters" "$X11_HACK_ERR" ||
  x11_fail "a missing -params file went unmentioned: $(cat "$X11_HACK_ERR")"
[ ! -e "$X11_WORK/nothing-here.fs1" ] || x11_fail "tavrin created the missing parameter file"
echo "a missing -params file: the built-in parameters, and: $(cat "$X11_HACK_ERR")"

unset X11_XDG_CONFIG_HOME
expect_picture home --scene 9 --depth 90 --
echo "without XDG_CONFIG_HOME: ~/.config/tavrin/Tavrin.ini (no Tavrin.fs1 there: the built-in parameters)"

# Where Windows shows a message box: the message once on standard error, and the show goes on.
# A 16-entry palette leaves colour cycling no room to shift, in every scene.
python3 - "$X11_WORK/shipped.json" "$X11_WORK/small.json" <<'PY'
import json, sys
params = json.load(open(sys.argv[1]))
params["Palette"] = ["#%02x%02x%02x" % (17 * i, 128 + 42 * (i % 4), 255 - 17 * i) for i in range(16)]
params["PaletteCount"] = 16
json.dump(params, open(sys.argv[2], "w"))
PY
"$tools/tavrin-params" build "$X11_WORK/small.json" "$X11_WORK/small.fs1" >/dev/null
x11_hack -root -scene 3 -depth 60 -params "$X11_WORK/small.fs1"
# At 320x240 a scene takes about 0.7 s (the render, the message, the melt): some five in 4 s.
sleep 4
kill -0 "$HACK_PID" 2>/dev/null || x11_fail "the show ended after its message: $(cat "$X11_HACK_ERR")"
kill -TERM "$HACK_PID"
x11_wait_gone "$HACK_PID" 5 || x11_fail "SIGTERM did not end tavrin"
message="tavrin: No frames to draw - too high iterations values. Create a larger palette."
[ "$(grep -cxF "$message" "$X11_HACK_ERR")" = 1 ] && [ "$(wc -l <"$X11_HACK_ERR")" = 1 ] ||
  x11_fail "standard error should hold the message once, and nothing else: $(cat "$X11_HACK_ERR")"
echo "no room to cycle: \"${message#tavrin: }\" once on standard error, the show went on"
