# Shell library of the X11 hack's end-to-end tests: the real `tavrin` on an Xvfb of the test's own.
# Source it from bash:  . "$(dirname "$0")/lib.sh"
#
# Environment (CTest sets all but the display):
#   TAVRIN_X11_DISPLAY    the X display the tests start their Xvfb on (default :53); the tests
#                         run one at a time (CTest resource lock tavrin_x11_display)
#   TAVRIN_X11_HACK       the tavrin program
#   TAVRIN_X11_HELPER     x11-window-helper (tests/x11/helpers)
#   TAVRIN_TOOLS_DIR      tavrin-render and tavrin-params
#   TAVRIN_X11_ARTIFACTS  where screenshots worth keeping go
#
# A test:
#   #!/usr/bin/env bash
#   set -euo pipefail
#   . "$(dirname "$0")/lib.sh"
#   x11_begin                          # work folder; everything started is ended at exit
#   x11_start_xvfb 320x240             # DISPLAY is set
#   x11_render "$X11_WORK/want.png" --size 320x240 --scene 3 --depth 40
#   TAVRIN_HOLD_PICTURE=1 x11_hack -root -scene 3 -depth 40
#   x11_wait_picture "$X11_WORK/want.png" root-scene-3 60
#
# The hack runs with HOME=$X11_WORK/home and without XDG_CONFIG_HOME unless the test exports
# X11_XDG_CONFIG_HOME; its standard error goes to $X11_WORK/hack-N.err (X11_HACK_ERR).

X11_DISPLAY="${TAVRIN_X11_DISPLAY:-:53}"
X11_ARTIFACTS="${TAVRIN_X11_ARTIFACTS:-$PWD/x11-artifacts}"
X11_PIDS=()
X11_XVFB_PID=""
X11_HACK_COUNT=0

x11_log() { echo "[x11 $(date +%H:%M:%S)] $*" >&2; }
x11_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

x11_begin() {
  : "${TAVRIN_X11_HACK:?TAVRIN_X11_HACK is not set}"
  X11_WORK="$(mktemp -d /tmp/tavrin-x11.XXXXXX)"
  chmod 755 "$X11_WORK"
  mkdir -p "$X11_WORK/home" "$X11_ARTIFACTS"
  trap x11_end EXIT
}

x11_track() { X11_PIDS+=("$1"); }

# Ends what the test started, then its Xvfb, and removes the work folder.
x11_end() {
  local pid
  for pid in "${X11_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  sleep 0.1
  for pid in "${X11_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  x11_stop_xvfb
  if [ "${TAVRIN_X11_KEEP:-0}" != 1 ]; then rm -rf "$X11_WORK"; fi
}

x11_stop_xvfb() {
  if [ -n "$X11_XVFB_PID" ] && kill -0 "$X11_XVFB_PID" 2>/dev/null; then
    kill "$X11_XVFB_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do kill -0 "$X11_XVFB_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  X11_XVFB_PID=""
}

# x11_start_xvfb WxH[xDEPTH] [XVFB ARGS...]: a fresh Xvfb on the test display (the previous one of
# this test goes first); exports DISPLAY.
x11_start_xvfb() {
  local size="$1" n="${X11_DISPLAY#:}"
  shift
  case "$size" in *x*x*) ;; *) size="${size}x24" ;; esac
  x11_stop_xvfb
  if xdpyinfo -display "$X11_DISPLAY" >/dev/null 2>&1; then
    x11_fail "display $X11_DISPLAY is already in use; choose another with TAVRIN_X11_DISPLAY"
  fi
  rm -f "/tmp/.X${n}-lock" "/tmp/.X11-unix/X${n}" 2>/dev/null || true
  setsid Xvfb "$X11_DISPLAY" -screen 0 "$size" -nolisten tcp -noreset "$@" >"$X11_WORK/xvfb.log" 2>&1 </dev/null &
  X11_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    if xdpyinfo -display "$X11_DISPLAY" >/dev/null 2>&1; then
      export DISPLAY="$X11_DISPLAY"
      return 0
    fi
    kill -0 "$X11_XVFB_PID" 2>/dev/null || x11_fail "Xvfb $X11_DISPLAY did not start: $(cat "$X11_WORK/xvfb.log")"
    sleep 0.1
  done
  x11_fail "Xvfb $X11_DISPLAY did not answer within 10 s"
}

# x11_hack ARGS...: starts tavrin in the background; sets HACK_PID and X11_HACK_ERR.
x11_hack() {
  X11_HACK_COUNT=$((X11_HACK_COUNT + 1))
  X11_HACK_ERR="$X11_WORK/hack-$X11_HACK_COUNT.err"
  if [ -n "${X11_XDG_CONFIG_HOME:-}" ]; then
    env HOME="$X11_WORK/home" XDG_CONFIG_HOME="$X11_XDG_CONFIG_HOME" "$TAVRIN_X11_HACK" "$@" 2>"$X11_HACK_ERR" &
  else
    env -u XDG_CONFIG_HOME HOME="$X11_WORK/home" "$TAVRIN_X11_HACK" "$@" 2>"$X11_HACK_ERR" &
  fi
  HACK_PID=$!
  x11_track "$HACK_PID"
}

# x11_render OUT.png TAVRIN-RENDER-ARGS...: the picture the show should make.
x11_render() {
  local out="$1"
  shift
  "${TAVRIN_TOOLS_DIR:?TAVRIN_TOOLS_DIR is not set}/tavrin-render" "$@" --png "$out" >/dev/null ||
    x11_fail "tavrin-render $* failed"
}

# x11_screenshot NAME [GEOMETRY]: the screen (or the part WxH+X+Y of it) as $X11_ARTIFACTS/NAME.png;
# prints the path.
x11_screenshot() {
  local out="$X11_ARTIFACTS/$1.png"
  if [ -n "${2:-}" ]; then
    import -window root -crop "$2" +repage "$out" 2>/dev/null || x11_fail "no screenshot of $DISPLAY"
  else
    import -window root "$out" 2>/dev/null || x11_fail "no screenshot of $DISPLAY"
  fi
  echo "$out"
}

# x11_differing A.png B.png: how many pixels differ.
x11_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# x11_count_colour PNG '#rrggbb': how many pixels have exactly this colour.
x11_count_colour() {
  convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}

# x11_wait_picture EXPECTED.png NAME SECONDS [GEOMETRY]: waits until the screen (or that part of
# it) is exactly the expected picture; fails with the last count of differing pixels.
x11_wait_picture() {
  local want="$1" name="$2" seconds="$3" geometry="${4:-}" shot differing="" end=$((SECONDS + $3))
  while :; do
    [ -z "${HACK_PID:-}" ] || kill -0 "$HACK_PID" 2>/dev/null ||
      x11_fail "$name: tavrin ended early: $(cat "$X11_HACK_ERR" 2>/dev/null)"
    shot="$(x11_screenshot "$name" "$geometry")"
    differing="$(x11_differing "$shot" "$want")"
    [ "$differing" = 0 ] && return 0
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.3
  done
  cp "$want" "$X11_ARTIFACTS/$name-expected.png"
  x11_fail "$name: the screen differs from tavrin-render's picture in $differing pixels after $seconds s (see $X11_ARTIFACTS)"
}

# x11_wait_gone PID SECONDS: true when the process has ended within SECONDS; X11_GONE_MS is how
# long the wait took (polled every 2 ms).
x11_wait_gone() {
  local pid="$1" start=${EPOCHREALTIME/./} stat
  local end=$((start + $2 * 1000000))
  X11_GONE_MS=""
  while { read -r stat <"/proc/$pid/stat"; } 2>/dev/null; do
    # A zombie counts as gone: it has ended and only waits for this shell to collect it.
    stat="${stat##*) }"
    [ "${stat:0:1}" = Z ] && break
    [ "${EPOCHREALTIME/./}" -lt "$end" ] || return 1
    sleep 0.002
  done
  X11_GONE_MS=$(((${EPOCHREALTIME/./} - start) / 1000))
}

# x11_collect PID: the exit status of a background job of this shell, into X11_STATUS.
x11_collect() {
  X11_STATUS=0
  wait "$1" 2>/dev/null || X11_STATUS=$?
}

# x11_segments PID: ids of the shared-memory segments that process made, with their status
# ("dest": marked for removal).
x11_segments() { ipcs -m -p | awk -v pid="$1" '$3 == pid {print $1}' | while read -r id; do
  ipcs -m | awk -v id="$id" '$2 == id {print id, ($NF == "dest" ? "dest" : "kept")}'
done; }
