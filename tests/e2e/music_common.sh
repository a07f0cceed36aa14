# Helpers of the background-music end-to-end tests (sourced by tests/e2e/music_*.sh; it sources lib.sh).
#
# Each test runs the show (`Tavrin.scr /s`) from a folder of its own with its own Tavrin.ini, traces
# the multimedia calls with Wine's own debug channels (winmm for PlaySound, mci for the command
# strings) into the folder's wine.err, ends the show with keys and looks at what was called.
#
# Wine gets a waveform output device from ALSA's "null" device, so PlaySound really plays (into
# nothing) on a machine without a sound card.
# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

MUSIC_PID=""
MUSIC_DIR=""
MUSIC_STATUS=""
MUSIC_SHOWN=""

music_end() {
  if [ -n "$MUSIC_PID" ] && kill -0 "$MUSIC_PID" 2>/dev/null; then
    kill "$MUSIC_PID" 2>/dev/null || true
  fi
  local id
  for id in $(music_show_windows); do xdotool windowkill "$id" 2>/dev/null || true; done
}

# music_prepare NAME: a fresh folder with Tavrin.scr and Tavrin.fs1; sets MUSIC_DIR.
music_prepare() {
  MUSIC_DIR="$(e2e_workdir "music-$1")"
  cat >"$MUSIC_DIR/asound.conf" <<'EOF'
</usr/share/alsa/alsa.conf>
pcm.!default { type null }
ctl.!default { type hw card 0 }
EOF
}

# music_write_wav FILE SECONDS: a 16-bit mono 8 kHz sine tone.
music_write_wav() {
  python3 - "$1" "$2" <<'EOF'
import math, struct, sys
rate = 8000
n = int(rate * float(sys.argv[2]))
data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(n))
head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
head += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
head += b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(head + data)
EOF
}

# music_write_ini KIND REPEAT FILE: Tavrin.ini with the chosen scene 0 shown again and again and the
# music settings; the key names are code page 932 bytes.
music_write_ini() {
  {
    printf '[Section]\r\n'
    printf '\x91\x49\x91\xf0=0\r\n'                  # scene 0
    printf '\x91\x49\x91\xf0\x95\xfb\x96\x40=0\r\n'  # selection mode 0: that scene
    printf 'BGM\x8b\xe6\x95\xaa=%s\r\n' "$1"         # music kind
    printf 'BGM\xd8\xcb\xdf\xb0\xc4=%s\r\n' "$2"     # CD repeat track
    printf 'BGM\xcc\xa7\xb2\xd9=%s\r\n' "$3"         # music file
  } >"$MUSIC_DIR/Tavrin.ini"
}

# music_show_windows: X ids of top-level windows named "Tavrin_main".
music_show_windows() {
  { xwininfo -root -children 2>/dev/null || true; } | awk '$0 ~ /^ +0x[0-9a-f]+ "Tavrin_main":/ {print $1}'
}

# music_start CHANNELS: starts `Tavrin.scr /s` in MUSIC_DIR with the given Wine debug channels and
# waits for the show window (e2e_ceiling 60 s at most; at once a failure when the show ends first).
# MUSIC_SHOWN is the SECONDS value when the window was seen.
music_start() {
  (cd "$MUSIC_DIR" && ALSA_CONFIG_PATH="$MUSIC_DIR/asound.conf" WINEDEBUG="$1" \
     exec wine Tavrin.scr /s >"$MUSIC_DIR/wine.out" 2>"$MUSIC_DIR/wine.err") &
  MUSIC_PID=$!
  e2e_track "$MUSIC_PID"
  e2e_wait_for 60 "$MUSIC_PID" "the show window 'Tavrin_main' (Tavrin.scr /s)" music_shown
  MUSIC_SHOWN=$SECONDS
}

# music_wait_count TEXT N WHAT: waits until at least N lines of the trace contain the fixed text
# (e2e_ceiling 10 s at most; at once a failure when the show ends first).
music_wait_count() { e2e_wait_for 10 "$MUSIC_PID" "$3" music_has "$1" "$2"; }
music_has() { [ "$(music_count "$1")" -ge "$2" ]; }

music_shown() { [ -n "$(music_show_windows)" ]; }
music_running() { kill -0 "$MUSIC_PID" 2>/dev/null && music_shown; }

# music_key KEY: one key press to the show window (it has the keyboard focus).
music_key() {
  local win
  win="$(music_show_windows | head -n1)"
  [ -n "$win" ] || e2e_fail "no show window to send '$1' to"
  xdotool key --window "$win" "$1" 2>/dev/null || xdotool key "$1"
}

# music_wait_end WHAT: waits for the show's process to end (e2e_ceiling 30 s at most); sets
# MUSIC_STATUS.
music_wait_end() {
  e2e_wait_exit "$MUSIC_PID" "$(e2e_ceiling 30)" || e2e_fail "the show did not end within $(e2e_ceiling 30) s $1"
  MUSIC_STATUS="$E2E_STATUS"
  MUSIC_PID=""
}

# music_count PATTERN: how many lines of the trace contain the fixed text.
music_count() { grep -cF -- "$1" "$MUSIC_DIR/wine.err" || true; }

# music_no_crash: the show ended by itself with status 0 and Wine saw no fault.
music_no_crash() {
  if [ "$MUSIC_STATUS" != 0 ]; then
    # What the show did last, for a status that came from outside it (a signal).
    tail -n 5 "$MUSIC_DIR/wine.err" >&2 || true
    e2e_fail "the show ended with status $MUSIC_STATUS"
  fi
  if grep -E "Unhandled exception|page fault|winedbg" "$MUSIC_DIR/wine.err" >/dev/null; then
    e2e_fail "Wine reported a fault: $(grep -m3 -E 'Unhandled exception|page fault|winedbg' "$MUSIC_DIR/wine.err")"
  fi
}
