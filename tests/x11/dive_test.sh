#!/usr/bin/env bash
# tavrin -dive: the first Explore scene dives on the root window, and with TAVRIN_LOG the hack
# logs it as the Windows show does: its start with the pace, its depth once a second (deeper and
# narrower every time), its end with the frames it drew and no failed key. The screen shows a
# picture while it dives, not a flat colour. SIGTERM ends it with status 0.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
x11_begin
x11_start_xvfb 160x90

log="$X11_WORK/dive.log"
# Pace 9 halves the width every second; 600 frames are ten seconds of the show's clock.
TAVRIN_LOG="$log" x11_hack -root -dive -dive-pace 9 -cycle-frames 599

# wait_line REGEX SECONDS: the first log line matching REGEX, while tavrin runs.
wait_line() {
  local end=$((SECONDS + $2)) line
  while :; do
    line="$(grep -E -m1 "$1" "$log" 2>/dev/null || true)"
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$HACK_PID" 2>/dev/null || x11_fail "tavrin ended before '$1': $(cat "$X11_HACK_ERR")"
    [ "$SECONDS" -lt "$end" ] || x11_fail "no line '$1' within $2 s; the log: $(cat "$log" 2>/dev/null)"
    sleep 0.2
  done
}

start="$(wait_line '^dive start front=hack ' 120)"
[[ "$start" == *" pace=9 seconds_per_halving=1.000" ]] || x11_fail "the dive started with '$start'"
wait_line '^dive depth front=hack ' 120 >/dev/null
colours="$(convert "$(x11_screenshot dive-diving)" -format %k info:)"
[ "$colours" -gt 4 ] || x11_fail "the screen showed $colours colours while diving"
end="$(wait_line '^dive end front=hack ' 180)"
[[ "$end" == *" key_failed=0" ]] || x11_fail "the dive ended with '$end'"
frames="$(sed -n 's/.* frames=\([0-9]*\) .*/\1/p' <<<"$end")"
[ "$frames" -ge 590 ] || x11_fail "the dive drew $frames frames of its 600: '$end'"

# Once a second of its ten: deeper, and narrower by as much, every time.
python3 - "$log" <<'EOF' || x11_fail "the depth lines do not go deeper: $(grep '^dive depth' "$log")"
import re, sys
depths = [(float(m.group(1)), float(m.group(2))) for m in
          (re.search(r"halvings=(\S+) width=(\S+)", l) for l in open(sys.argv[1]) if l.startswith("dive depth"))]
assert 8 <= len(depths) <= 10, depths
assert all(b[0] > a[0] and b[1] < a[1] for a, b in zip(depths, depths[1:])), depths
first_halvings, first_width = depths[0]
for halvings, width in depths:
    assert abs(width / first_width - 2 ** (first_halvings - halvings)) < 1e-2 * 2 ** (first_halvings - halvings), depths
EOF
echo "dive: $start / $end; $(grep -c '^dive depth' "$log") depth lines"

kill -TERM "$HACK_PID"
x11_wait_gone "$HACK_PID" 10 || x11_fail "SIGTERM did not end tavrin within 10 s"
x11_collect "$HACK_PID"
[ "$X11_STATUS" = 0 ] || x11_fail "tavrin ended with status $X11_STATUS after SIGTERM"
