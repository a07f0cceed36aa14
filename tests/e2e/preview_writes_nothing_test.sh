#!/usr/bin/env bash
# The live preview only reads: started as /p <hwnd> in a folder that holds nothing but the
# program, it leaves the folder as it found it (no Tavrin.fs1, no Tavrin.ini) and makes no
# folder of its own for the user's settings either. The show itself (/s) still creates the
# missing Tavrin.fs1 empty, as it always has.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
e2e_attach

dir="$(e2e_workdir preview-writes-nothing)"
rm -f "$dir/Tavrin.fs1"
before="$(cd "$dir" && ls -A)"
[ "$before" = Tavrin.scr ] || e2e_fail "the folder should hold only the program, it holds: $before"
appdata="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -iname 'Roaming' 2>/dev/null | head -n1)"
per_user_before=0
if [ -n "$appdata" ] && [ -e "$appdata/Tavrin" ]; then per_user_before=1; fi

# The parent reports its child, keeps it 4 s (the preview has loaded its parameters and drawn by
# then) and destroys itself; the preview ends with it.
e2e_helper window-helper "$dir/../preview-writes-nothing-parent.out" --size 160x120 --wait-child 20000 \
  --destroy-after 4000 --exit-after 60000
hwnd="$(e2e_wait_line "$dir/../preview-writes-nothing-parent.out" '^hwnd ' 20 | awk '{print $2}')"
e2e_scr "$dir" "$dir/../preview-writes-nothing-scr.out" /p "$hwnd"
scr_pid=$E2E_PID
e2e_wait_line "$dir/../preview-writes-nothing-parent.out" '^report done' 30 >/dev/null
grep -q '^child Tavrin_R' "$dir/../preview-writes-nothing-parent.out" || e2e_fail "the preview window never appeared"
e2e_wait_line "$dir/../preview-writes-nothing-parent.out" '^destroyed' 20 >/dev/null
e2e_expect_exit "$scr_pid" 10 "preview ends with its parent"

after="$(cd "$dir" && ls -A)"
[ "$after" = "$before" ] || e2e_fail "the preview left files behind: $(echo "$after" | tr '\n' ' ')"
if [ "$per_user_before" = 0 ] && [ -n "$appdata" ] && [ -e "$appdata/Tavrin" ]; then
  e2e_fail "the preview made the per-user folder $appdata/Tavrin"
fi
echo "preview writes nothing: the folder still holds only Tavrin.scr"

e2e_scr "$dir" "$dir/../preview-writes-nothing-show.out" /s
show_pid=$E2E_PID
e2e_wait_window Tavrin_main 30
kill -9 "$show_pid"
[ -f "$dir/Tavrin.fs1" ] && [ ! -s "$dir/Tavrin.fs1" ] || e2e_fail "the show did not create an empty Tavrin.fs1"
echo "the show creates the missing parameter file empty, as before"
