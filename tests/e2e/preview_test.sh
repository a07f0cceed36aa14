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
  # The parent reports its children after 3 s and destroys itself after 6 s.
  e2e_helper window-helper "$dir/parent.out" --size "$size" --report-after 3000 --destroy-after 6000 --exit-after 30000
  parent_pid=$E2E_PID
  hwnd="$(e2e_wait_line "$dir/parent.out" '^hwnd ' 20 | awk '{print $2}')"
  if [ "$form" = colon ]; then
    e2e_scr "$dir" "$dir/scr.out" "/p:$hwnd"
  else
    e2e_scr "$dir" "$dir/scr.out" /p "$hwnd"
  fi
  scr_pid=$E2E_PID

  e2e_wait_line "$dir/parent.out" '^report done' 20 >/dev/null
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
