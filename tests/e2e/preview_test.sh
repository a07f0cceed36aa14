#!/usr/bin/env bash
# /p <hwnd>: the preview becomes a child of the given window, at (0, 0) and at the window's size,
# lives while that window lives, and ends when it is destroyed. It runs the show at its own size
# with the user's settings (cheaply, taking no focus, never with a message box); with a selection
# mode that has no scene it shows the still picture.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
e2e_attach

# size of the parent, argument form (space or colon)
cases=("400x300 space" "100x80 colon")
n=0
for c in "${cases[@]}"; do
  read -r size form <<<"$c"
  n=$((n + 1))
  dir="$(e2e_workdir "preview-$n")"
  # The parent reports its children once it has one, and destroys itself 1.5 s later.
  e2e_helper window-helper "$dir/parent.out" --size "$size" --wait-child 20000 --destroy-after 1500 --exit-after 60000
  parent_pid=$E2E_PID
  hwnd="$(e2e_wait_line "$dir/parent.out" '^hwnd ' 20 | awk '{print $2}')"
  if [ "$form" = colon ]; then
    e2e_scr "$dir" "$dir/scr.out" "/p:$hwnd"
  else
    e2e_scr "$dir" "$dir/scr.out" /p "$hwnd"
  fi
  scr_pid=$E2E_PID

  e2e_wait_line "$dir/parent.out" '^report done' 30 >/dev/null
  children="$(grep '^child ' "$dir/parent.out" || true)"
  echo "$children"
  [ "$(echo "$children" | grep -c .)" = 1 ] || e2e_fail "parent $size: expected one child window, got: $children"
  # class|caption|position|size|visible|process
  IFS='|' read -r cls caption pos csize visible _pid <<<"${children#child }"
  [ "$cls" = Tavrin_R ] || e2e_fail "child class '$cls'"
  [ "$caption" = "Preview Window" ] || e2e_fail "child caption '$caption'"
  [ "$pos" = "0,0" ] || e2e_fail "child at $pos"
  [ "$csize" = "$size" ] || e2e_fail "child size $csize, parent $size"
  [ "$visible" = 1 ] || e2e_fail "child not visible"
  # No top-level window of its own: the preview lives inside the parent only.
  e2e_window_exists "Preview Window" && e2e_fail "a top-level 'Preview Window' exists"
  e2e_alive "$scr_pid" || e2e_fail "the preview ended while its parent lived"

  e2e_wait_line "$dir/parent.out" '^destroyed' 20 >/dev/null
  e2e_expect_exit "$scr_pid" 10 "preview ends with its parent ($size, $form)"
  e2e_alive "$parent_pid" || e2e_fail "the parent process ended before the preview did: not a fair check"
done
echo "preview: ${#cases[@]} cases passed"

# The pictures: Wine draws another program's child window only over the desktop, so with the
# desktop as the parent the preview covers the whole screen (1024 x 768) and a screenshot shows it.
e2e_helper window-helper "$E2E_ROOT/white.out" --pos 600,500 --size 100x100 --exit-after 240000
white_pid=$E2E_PID
desktop="$(e2e_wait_line "$E2E_ROOT/white.out" '^desktop ' 20 | awk '{print $2}')"
# screen_at X Y RGB: a screenshot now shows that colour at (X, Y).
screen_at() {
  e2e_screenshot "$E2E_ROOT/screen.png"
  [ "$(e2e_pixel "$E2E_ROOT/screen.png" "$1" "$2")" = "$3" ]
}
e2e_wait_for 20 "$white_pid" "the white window on the screen" screen_at 650 550 "255 255 255"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# bottom_drawn PNG: the preview's last line holds something else than black.
bottom_drawn() { [ "$(show_pixel_count "$1" 1024x1+0+767 '#000000')" -lt 1024 ]; }
# wait_for_bottom PID DIR: polls the screen until the last line is drawn; sets SEEN_PART when a
# screenshot on the way showed the top drawn and the bottom not yet.
wait_for_bottom() {
  local limit deadline
  limit="$(e2e_ceiling 90)"
  deadline=$((SECONDS + limit))
  SEEN_PART=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    e2e_screenshot "$2/poll.png"
    bottom_drawn "$2/poll.png" && return 0
    [ "$(show_pixel_count "$2/poll.png" 1024x16+0+0 '#000000')" -lt 1024 ] && SEEN_PART=1
    e2e_alive "$1" || e2e_fail "the preview ended"
    sleep 0.5
  done
  e2e_fail "the preview did not finish its picture within $limit s"
}

# The live preview: the scene drawn band by band at the window's size, then colour cycling, so
# two screenshots a second apart differ; the process takes at most 5 % of a processor, and the
# focus stays where it was.
SHOW_DIR="$(e2e_workdir preview-live)"
dir="$SHOW_DIR"
show_write_ini 0 0 20 1000
focus_before="$(show_probe cursor | tr -d '\r' | awk '/^foreground/ {sub(/^foreground ?/, ""); print}')"
e2e_scr "$dir" "$dir/scr.out" /p "$desktop"
scr_pid=$E2E_PID
wait_for_bottom "$scr_pid" "$dir"
[ -n "$SEEN_PART" ] || e2e_fail "the picture never showed drawn at the top and not yet at the bottom"
# Right after its last band the preview may be paying its CPU budget back (it waits, as it must
# to stay cheap), so two screenshots a second apart are taken until they differ, for up to 15 s.
# changes_in_a_second: two screenshots a second apart differ (the second is time passing on
# purpose: the preview's pace, not an event).
changes_in_a_second() {
  e2e_screenshot "$dir/first.png"
  sleep 1
  e2e_screenshot "$dir/second.png"
  changed="$(compare -metric AE "$dir/first.png" "$dir/second.png" null: 2>&1 || true)"
  [ "${changed%% *}" -gt 0 ] 2>/dev/null
}
e2e_wait_for 15 "$scr_pid" "screenshots a second apart that differ: the preview is alive" changes_in_a_second
t0=$(cpu_ticks "$scr_pid")
sleep 6  # the time the processor share is measured over
t1=$(cpu_ticks "$scr_pid")
ticks_per_s="$(getconf CLK_TCK)"
cpu="$(awk -v t=$((t1 - t0)) -v hz="$ticks_per_s" 'BEGIN {printf "%.1f", 100 * t / hz / 6}')"
awk -v c="$cpu" 'BEGIN {exit !(c <= 5)}' || e2e_fail "the preview took $cpu % of a processor over 6 s"
focus_after="$(show_probe cursor | tr -d '\r' | awk '/^foreground/ {sub(/^foreground ?/, ""); print}')"
[ "$focus_after" = "$focus_before" ] || e2e_fail "the foreground window changed from '$focus_before' to '$focus_after'"
kill -9 "$scr_pid"
echo "live preview: $changed pixels changed in a second, $cpu % of a processor over 6 s, the focus stayed with '$focus_before'"

# A palette with no room for colour cycling: the finished picture simply stays for the cycling's
# time (181 frames at 12 a second: 15 s), with no message box, then the show goes on.
SHOW_DIR="$(e2e_workdir preview-still-palette)"
dir="$SHOW_DIR"
show_small_palette_params
show_write_ini 0 0 20 180
e2e_scr "$dir" "$dir/scr.out" /p "$desktop"
scr_pid=$E2E_PID
wait_for_bottom "$scr_pid" "$dir"
# The last band is on the screen: the picture is finished and stays (1.5 s of its 15 s looked at).
e2e_screenshot "$dir/still-1.png"
sleep 1.5
e2e_screenshot "$dir/still-2.png"
changed="$(compare -metric AE "$dir/still-1.png" "$dir/still-2.png" null: 2>&1 || true)"
[ "$changed" = 0 ] || e2e_fail "the finished picture did not stay still ($changed pixels changed)"
e2e_window_exists "Tavrin" && e2e_fail "the preview opened a message box"
# went_on: the screen no longer shows the still picture (and no message box came).
went_on() {
  ! e2e_window_exists "Tavrin" || e2e_fail "the preview opened a message box"
  e2e_screenshot "$dir/after.png"
  changed="$(compare -metric AE "$dir/still-2.png" "$dir/after.png" null: 2>&1 || true)"
  [ "${changed%% *}" -gt 0 ] 2>/dev/null
}
e2e_wait_for 40 "$scr_pid" "the preview going on after its still picture" went_on
kill -9 "$scr_pid"
echo "no cycling frames: the picture stayed still with no message box, then the show went on"

# A selection mode with no scene: the still picture at its own 152 x 112 size in the top-left
# corner and black everywhere else (over a white window too).
SHOW_DIR="$(e2e_workdir preview-picture)"
dir="$SHOW_DIR"
show_write_ini 0 4 20 100  # 4: beyond the dialog's modes, no scene
e2e_scr "$dir" "$dir/scr.out" /p "$desktop"
scr_pid=$E2E_PID
# Drawn once the white window is covered.
e2e_wait_for 20 "$scr_pid" "the preview over the white window" screen_at 650 550 "0 0 0"
e2e_screenshot "$dir/shot.png"
for point in "650 550" "152 0" "0 112" "1000 700" "200 50"; do
  # shellcheck disable=SC2086
  [ "$(e2e_pixel "$dir/shot.png" $point)" = "0 0 0" ] || e2e_fail "pixel ($point) is not the black background"
done
convert "$dir/shot.png" -crop 152x112+0+0 +repage "$dir/picture.png"
expected="$TAVRIN_WIN64_DIR/platform/win32/preview.bmp"
if [ -f "$expected" ]; then
  diff_pixels="$(compare -metric AE "$dir/picture.png" "$expected" null: 2>&1 || true)"
  [ "$diff_pixels" = 0 ] || e2e_fail "the picture on the screen differs from the built one in $diff_pixels pixels"
  e2e_log "ok: the built 152 x 112 picture, unstretched, in the top-left corner"
else
  [ "$(convert "$dir/picture.png" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ] ||
    e2e_fail "no picture was built, yet the corner is not black"
  e2e_log "ok: no picture built; the corner is black"
fi
kill -9 "$scr_pid"
echo "preview picture: passed"
