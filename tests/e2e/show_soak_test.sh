#!/usr/bin/env bash
# The real show under Wine for minutes, across many scenes (all 14 in shuffled order, short cycling
# runs so that scenes come quickly): its GDI and USER objects stay as many as they were, scene after
# scene, and a key still ends it.
#
# The counts come from the program itself: with TAVRIN_HANDLE_LOG set it writes a line of live
# handles, as its own handle owners count them, whenever it gives back a drawing surface (twice a
# scene). Wine's own count (GetGuiResources) always answers 0, so it cannot serve here.
#
# Environment: TAVRIN_SOAK_SECONDS, how long the show runs (default 180).
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
show_attach

seconds="${TAVRIN_SOAK_SECONDS:-180}"
show_prepare soak
show_write_ini 0 2 20 20  # all scenes shuffled, depth 20, 21 cycling frames
log="$SHOW_DIR/handles.log"
export TAVRIN_HANDLE_LOG
TAVRIN_HANDLE_LOG="$(e2e_winpath "$log")"
show_start /s
e2e_log "the show runs for $seconds s"
for _ in $(seq 1 "$seconds"); do
  sleep 1
  kill -0 "$SHOW_PID" 2>/dev/null || e2e_fail "the show ended by itself"
done
shot="$(show_screenshot soak-last-scene)"
ms="$(show_input_ends_show 2000 xdotool key x)"

[ -s "$log" ] || e2e_fail "no handle counts in $log"
tr -d '\r' <"$log" >"$log.txt"
# Surfaces of the screen's size are the cycling buffers: one a scene.
scenes="$(grep -c "^surface ${E2E_SCREEN} deleted" "$log.txt" || true)"
lines="$(wc -l <"$log.txt")"
[ "$scenes" -ge 10 ] || e2e_fail "only $scenes scenes in $seconds s"
# Every line after the first scene's two must show the same counts (what follows "deleted:").
counts="$(tail -n +3 "$log.txt" | sed 's/^surface [0-9]*x[0-9]* deleted: //' | sort | uniq -c)"
distinct="$(printf '%s\n' "$counts" | wc -l)"
if [ "$distinct" != 1 ]; then
  echo "--- handle counts, with how often each was seen:" >&2
  printf '%s\n' "$counts" >&2
  e2e_fail "the live handles changed over the run"
fi
first="$(head -n 1 "$log.txt" | sed 's/^surface [0-9]*x[0-9]* deleted: //')"
echo "soak: $scenes scenes in $seconds s ($lines surfaces given back); after each: ${counts#"${counts%%[! ]*}"}"
echo "soak: after the first surface: $first"
echo "soak: the key ended the show within $ms ms; the last scene is in $shot"
