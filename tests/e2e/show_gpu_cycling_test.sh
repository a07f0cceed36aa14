#!/usr/bin/env bash
# Colour cycling through the graphics card (Direct3D 11; under Wine, Mesa's software rasteriser
# behind wined3d) shows exactly the CPU path's frames: frame K on the screen is tavrin-render's
# --frame K, both while the card's window shows it and after the run, when the show window holds
# the last frame for the melt. Without Direct3D the show cycles on the CPU, and left to choose
# ("auto") it measures both and keeps the CPU path here, where the card costs the processor more.
# Each run writes which presenter ran into TAVRIN_LOG; TAVRIN_HOLD_CYCLE_FRAME keeps a frame still.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/show_common.sh"
show_attach
show_prepare gpu-cycling
log="$SHOW_DIR/tavrin.log"
# A scene whose palette leaves cycling room to shift, at the screen's size.
scene=3
depth=60
read -r width height <<<"$(show_screen_size)"

# expected_frame K: tavrin-render's cycling frame K of the scene at the screen's size.
expected_frame() {
  local out="$SHOW_ARTIFACTS/gpu-cycling-frame-$1-expected.png"
  [ -f "$out" ] || "$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size "${width}x${height}" \
    --scene "$scene" --depth "$depth" --frame "$1" "$out" >/dev/null || e2e_fail "tavrin-render --frame $1 failed"
  echo "$out"
}

# run_show PRESENTER CYCLE HOLD NAME [OVERRIDES]: a fresh show cycling with the given presenter
# (auto when empty) and cycle interval, held at frame HOLD (none when empty), with Wine's DLL
# overrides added.
run_show() {
  local presenter="$1" cycle="$2" hold="$3" name="$4" overrides="${5:-}" saved="$WINEDLLOVERRIDES"
  rm -f "$log"
  show_write_ini "$scene" 0 "$depth" "$cycle"
  export TAVRIN_LOG="$(e2e_winpath "$log")"
  if [ -n "$presenter" ]; then export TAVRIN_PRESENTER="$presenter"; else unset TAVRIN_PRESENTER; fi
  if [ -n "$hold" ]; then export TAVRIN_HOLD_CYCLE_FRAME="$hold"; else unset TAVRIN_HOLD_CYCLE_FRAME; fi
  [ -z "$overrides" ] || export WINEDLLOVERRIDES="$saved;$overrides"
  show_start /s
  export WINEDLLOVERRIDES="$saved"
  cp "$SHOW_DIR/wine.out" "$SHOW_DIR/wine-$name.out" 2>/dev/null || true
}

# expect_frame K NAME: the screen comes to show frame K exactly (the show holds it once there;
# a busy machine may take a while to get there).
expect_frame() {
  local shot differing expected i
  expected="$(expected_frame "$1")"
  for i in $(seq 1 30); do
    sleep 1
    shot="$(show_screenshot "gpu-cycling-$2")"
    differing="$(compare -metric AE "$shot" "$expected" "$SHOW_ARTIFACTS/gpu-cycling-$2-diff.png" 2>&1 || true)"
    [ "$differing" != 0 ] || return 0
  done
  e2e_fail "$2: the screen differs from frame $1 in $differing pixels (see $SHOW_ARTIFACTS)"
}

# expect_released NAME: once the card's part of the run has gone, the log says nothing it bound
# (textures, constant buffer, render target) is still bound on the card.
expect_released() {
  local line limit started=$SECONDS
  limit="$(e2e_ceiling 90)"
  until line="$(grep -m1 '^cycling card_released ' "$log")"; do
    e2e_alive "$SHOW_PID" || e2e_fail "$1: the show ended before the card's part of the run went"
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "$1: no card_released line in $log within $limit s"
    sleep 0.1
  done
  echo "$line"
  [ "$(sed -n 's/.* bound=\([0-9]*\).*/\1/p' <<<"$line")" = 0 ] ||
    e2e_fail "$1: the card still holds what the run bound: '$line'"
}

# The card, forced: frame 9 while its window shows the frames.
run_show gpu 200 9 gpu-held
line="$(show_cycling_log_line "$log")"
echo "$line"
[[ "$line" == "cycling presenter=gpu "* ]] || e2e_fail "forced card: the log says '$line'"
bytes="$(sed -n 's/.* bytes_per_frame=\([0-9]*\).*/\1/p' <<<"$line")"
[ "$bytes" -le 4096 ] || e2e_fail "the card is sent $bytes bytes a frame"
expect_frame 9 gpu-held
echo "forced card: frame 9 exactly as tavrin-render draws it, $bytes bytes a frame"
show_end_by_key

# The card, forced, to the end of a run of 12 frames: the show window holds frame 11 for the melt.
run_show gpu 11 11 gpu-last
expect_frame 11 gpu-last
echo "forced card: after the run the show window holds the last frame (11) exactly"
expect_released gpu-last
show_end_by_key

# Direct3D switched off: the show cycles on the CPU, the same frames.
run_show gpu 200 9 no-d3d "d3d11=d;dxgi=d"
line="$(show_cycling_log_line "$log")"
echo "$line"
[[ "$line" == "cycling presenter=cpu "*"fallback="* ]] || e2e_fail "without Direct3D: the log says '$line'"
expect_frame 9 no-d3d
echo "without Direct3D: the CPU path drew frame 9 exactly"
show_end_by_key

# Left to choose: both are measured and the CPU path stays (the card here is a software rasteriser
# that calls itself a graphics card).
run_show "" 400 "" auto
line="$(show_cycling_log_line "$log")"
echo "$line"
[[ "$line" == "cycling presenter=cpu "*"cpu_path_ms_per_frame="* ]] || e2e_fail "auto: the log says '$line'"
[[ "$line" != *"trial=unfinished"* ]] || e2e_fail "auto: the measurement did not finish in 401 frames"
echo "auto: measured and kept the CPU path"
expect_released auto
echo "auto: the card holds nothing of the run once the CPU path is kept"
show_end_by_key

# Left to choose, a key while the device's thread is still making the device (here it takes
# seconds): the show ends at once all the same, after waiting a bounded time for that thread.
run_show "" 400 "" auto-early
limit="$(e2e_ceiling 90)"
started=$SECONDS
until grep -q '^cycling device_thread=started' "$log" 2>/dev/null; do
  e2e_alive "$SHOW_PID" || e2e_fail "auto-early: the show ended before its device's thread started"
  [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "auto-early: no device_thread line within $limit s"
  sleep 0.05
done
show_end_by_key
end="$(grep -m1 '^cycling end device_thread=' "$log" | tr -d '\r')" ||
  e2e_fail "auto-early: the end did not wait for the device's thread (no end line in $log)"
echo "$end"
echo "auto, key while the device was being made: the show ended at once"
