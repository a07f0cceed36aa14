#!/usr/bin/env bash
# A window captioned "Tavrin_main" or "Tavrin_setting", of any program, makes every start of
# Tavrin end at once, the preview included; one captioned "Preview Window" blocks nothing.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_attach

dir="$(e2e_workdir single-instance)"
e2e_helper window-helper "$dir/parent.out" --size 200x150 --exit-after 60000
hwnd="$(e2e_wait_line "$dir/parent.out" '^hwnd ' 20 | awk '{print $2}')"

# Controls: without a blocking window the preview, the show and the settings dialog stay up,
# so their ending at once below is the guard's doing.
for args in "/p $hwnd" "/s" "/c"; do
  # shellcheck disable=SC2086
  e2e_scr "$dir" "$dir/control.out" $args
  e2e_expect_alive "$E2E_PID" 3 "'$args' with no blocking window"
  kill -9 "$E2E_PID"
  wait "$E2E_PID" 2>/dev/null || true
done
for caption in Tavrin_main Tavrin_setting; do
  for i in $(seq 50); do e2e_window_exists "$caption" || break; sleep 0.1; done
  e2e_window_exists "$caption" && e2e_fail "a window captioned $caption outlived its process"
done

for caption in Tavrin_main Tavrin_setting; do
  e2e_helper window-helper "$dir/$caption.out" --caption "$caption" --pos 300,300 --size 50x50 --exit-after 60000
  blocker=$E2E_PID
  e2e_wait_line "$dir/$caption.out" '^hwnd ' 20 >/dev/null
  e2e_wait_window "$caption" 10
  for args in "/p $hwnd" "/s" "/c" "" "/a $hwnd" "/x"; do
    # shellcheck disable=SC2086
    e2e_scr "$dir" "$dir/scr.out" $args
    e2e_expect_exit "$E2E_PID" 10 "'$args' beside a window captioned $caption"
  done
  [ "$(e2e_window_ids "$caption" | wc -l)" = 1 ] || e2e_fail "another window captioned $caption appeared"
  kill -9 "$blocker"
  wait "$blocker" 2>/dev/null || true
  for i in $(seq 50); do e2e_window_exists "$caption" || break; sleep 0.1; done
done

# Previews coexist: an open preview window does not block another.
e2e_helper window-helper "$dir/other.out" --caption "Preview Window" --pos 300,300 --size 50x50 --exit-after 60000
e2e_wait_line "$dir/other.out" '^hwnd ' 20 >/dev/null
e2e_scr "$dir" "$dir/second.out" /p "$hwnd"
e2e_expect_alive "$E2E_PID" 3 "preview beside a window captioned 'Preview Window'"
echo "single instance: passed"
