#!/usr/bin/env bash
# Explore with the dive on (the ini's ダイブ=1, ダイブ速度=7): the show (/s) and the preview (/p)
# both dive instead of drawing still pictures. With TAVRIN_LOG naming a file each dive scene logs
# its start (the pace it runs at) and its end (frames drawn, how deep it got, whether a key
# failed); a dive that drew frames and went deeper without a failed key is a dive that ran.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
e2e_attach_with show_end

show_prepare dive
log="$SHOW_DIR/tavrin.log"
export TAVRIN_LOG="$(e2e_winpath "$log")"

# write_dive_ini: Explore with a short scene (121 cycling frames), then the dive's two keys.
write_dive_ini() {
  show_write_ini 0 3 60 120
  printf '\x83\x5f\x83\x43\x83\x75=1\r\n' >>"$SHOW_DIR/Tavrin.ini"                  # ダイブ
  printf '\x83\x5f\x83\x43\x83\x75\x91\xac\x93\x78=7\r\n' >>"$SHOW_DIR/Tavrin.ini"  # ダイブ速度
}

# expect_dive FRONT PID: the log of FRONT (show|preview) says a dive at pace 7 started and ended
# having drawn frames deeper and deeper.
expect_dive() {
  local start end frames halvings
  start="$(e2e_wait_line "$log" "^dive start front=$1 " 120 "$2")"
  [[ "$start" == *" pace=7 seconds_per_halving=2.000"* ]] || e2e_fail "$1: the dive started with '$start'"
  end="$(e2e_wait_line "$log" "^dive end front=$1 " 180 "$2")"
  frames="$(sed -n 's/.* frames=\([0-9]*\).*/\1/p' <<<"$end")"
  halvings="$(sed -n 's/.* halvings=\([0-9.]*\).*/\1/p' <<<"$end")"
  [ "${frames:-0}" -gt 0 ] || e2e_fail "$1: the dive drew no frames: '$end'"
  awk -v h="${halvings:-0}" 'BEGIN { exit !(h > 0) }' || e2e_fail "$1: the dive went no deeper: '$end'"
  [[ "$end" == *" key_failed=0"* ]] || e2e_fail "$1: a key picture failed: '$end'"
  echo "$1 dived: $end"
}

write_dive_ini
rm -f "$log"
show_start /s
expect_dive show "$SHOW_PID"
show_end
SHOW_PID=""

# The preview, in a window of the size of the display settings' little screen: at the preview's
# small share of a processor a dive at the size of the whole screen would show little more than
# its first key.
rm -f "$log"
e2e_helper window-helper "$SHOW_DIR/parent.out" --pos 600,500 --size 152x112 --exit-after 240000
parent="$(e2e_wait_line "$SHOW_DIR/parent.out" '^hwnd ' 20 | awk '{print $2}')"
e2e_scr "$SHOW_DIR" "$SHOW_DIR/scr.out" /p "$parent"
scr_pid=$E2E_PID
expect_dive preview "$scr_pid"
kill -9 "$scr_pid"
