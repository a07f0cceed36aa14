#!/usr/bin/env bash
# Command lines that ask for nothing Tavrin can do end the program at once, quietly: a one-letter
# text, an unknown switch, a preview without a window to live in (none, not a number, a handle
# whose window is gone), and the password change on the NT family (which Wine reports).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_attach

dir="$(e2e_workdir bad-arguments)"
# A handle that was a window a moment ago.
# The helper destroys its window and ends on its own: killing it mid-flight would leave Wine tidying
# up after it while the first case starts.
e2e_helper window-helper "$dir/gone.out" --destroy-after 500 --exit-after 1500
# Its line comes once Wine has started it, which on a busy machine may take long; the wait ends
# at once should the helper end without it.
gone="$(e2e_wait_line "$dir/gone.out" '^hwnd ' 20 | awk '{print $2}')"
e2e_expect_exit "$E2E_PID" 20 "the helper whose window is gone"

cases=("s" "/x" "/p" "/p abc" "/p $gone" "/p 0" "/p -1" "/p 99999999999" "/a 1234" "/a abc" "/a")
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086
  e2e_scr "$dir" "$dir/scr.out" $args
  # Each ends at once; only a program that hangs meets the ceiling.
  e2e_wait_exit "$E2E_PID" "$(e2e_ceiling 10)" || e2e_fail "'$args': still running after $(e2e_ceiling 10) s"
  if [ "$E2E_STATUS" != 0 ]; then
    cat "$dir/scr.out" >&2
    e2e_fail "'$args': ended with status $E2E_STATUS"
  fi
  [ ! -s "$dir/scr.out" ] || { cat "$dir/scr.out" >&2; e2e_fail "'$args' printed something"; }
  e2e_window_exists "Preview Window" && e2e_fail "'$args' left a preview window"
done
# Nothing was written: no settings file appears where none was.
[ ! -e "$dir/Tavrin.ini" ] || e2e_fail "an ini file was written"
echo "bad arguments: ${#cases[@]} cases passed"
