#!/usr/bin/env bash
# /p <hwnd>: the preview becomes a child of the given window, at (0, 0) and at the window's size,
# lives while that window lives, and ends when it is destroyed.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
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

# The picture: with the desktop as the parent, the preview covers the whole screen, and Wine
# shows it, so a screenshot has the still picture at its own 152 x 112 size in the top-left corner
# and black everywhere else (over a white window too).
dir="$(e2e_workdir preview-picture)"
e2e_helper window-helper "$dir/white.out" --pos 600,500 --size 100x100 --exit-after 60000
desktop="$(e2e_wait_line "$dir/white.out" '^desktop ' 20 | awk '{print $2}')"
sleep 1
e2e_screenshot "$dir/before.png"
[ "$(e2e_pixel "$dir/before.png" 650 550)" = "255 255 255" ] || e2e_fail "the white window is not on the screen"
e2e_scr "$dir" "$dir/scr.out" /p "$desktop"
scr_pid=$E2E_PID
e2e_expect_alive "$scr_pid" 3 "preview on the desktop"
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
