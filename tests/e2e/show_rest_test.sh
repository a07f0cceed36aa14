#!/usr/bin/env bash
# The show rests while nobody can see it, under Wine. Wine tells no program of the display or the
# session, so rest-probe.exe brings the session notifications to the program's notification
# window as the system does (and returns once the window has taken them); the power-setting
# notifications carry a pointer that cannot cross processes, so rest-probe checks them inside its
# own process (selftest) against the same watch the show uses.
#
#   1. selftest: display off, dimmed, battery saver, lock, unlock, remote disconnect, console
#      connect, each heard as the show takes it (a lock is no rest);
#   2. a cycling show: locked, the picture keeps moving (a password-protected saver is locked a
#      few seconds into the show and stays on the screen); the remote session disconnected, the
#      picture stands still and the process uses next to no CPU; connected again, the picture
#      moves again; disconnected once more, a key still ends the show.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/show_common.sh"
show_attach
show_prepare rest
rest_probe() { wine "$TAVRIN_WIN64_DIR/e2e-helpers/rest-probe.exe" "$@" | tr -d '\r'; }

# 1. What the watch makes of each notification.
got="$(rest_probe selftest)"
echo "$got"
expected="display-off resting=1 saving=0
display-dimmed resting=0 saving=0
battery-saver-on resting=0 saving=1
lock resting=0 saving=1
unlock resting=0 saving=1
remote-disconnect resting=1 saving=1
console-connect resting=0 saving=1
battery-saver-off resting=0 saving=0"
[ "$got" = "$expected" ] || e2e_fail "the watch took the notifications otherwise"
echo "selftest: passed"

# 2. A quick scene, then cycling for minutes.
show_write_ini 0 0 20 30000
show_start /s
ticks() { awk '{print $14 + $15}' "/proc/$SHOW_PID/stat"; }
moving() {  # true when two screenshots 0.3 s apart differ
  local a b
  a="$(show_screenshot "rest-$1-a")"
  sleep 0.3
  b="$(show_screenshot "rest-$1-b")"
  [ "$(compare -metric AE "$a" "$b" null: 2>&1 || true)" != 0 ]
}
for i in $(seq 1 60); do moving start && break; sleep 0.5; done
moving cycling || e2e_fail "the picture does not move: no cycling to rest from"
# cpu_ms SECONDS: the show's CPU time over that long.
cpu_ms() {
  local t0 t1
  t0=$(ticks)
  sleep "$1"
  t1=$(ticks)
  echo $(((t1 - t0) * 1000 / $(getconf CLK_TCK)))
}
used=$(cpu_ms 3)
echo "cycling: ${used} ms of CPU in 3 s"
# (What the process counts must be the show's: cycling shows in it. A frame at 1024 x 768 costs a
# fraction of a millisecond on a quiet machine, so 180 of them may take as little as 30 ms.)
[ "$used" -ge 20 ] || e2e_fail "cycling used only $used ms of CPU in 3 s: not the show's process?"

# still_within SECONDS NAME: waits until the picture stands still (the show takes the session
# change at its next pump, then draws no frame more); false when it still moves after SECONDS.
still_within() {
  local i
  for i in $(seq 1 $(($1 * 2))); do
    moving "$2-$i" || return 0
  done
  return 1
}

rest_probe session 7 >/dev/null || e2e_fail "no notification window to send the lock to"
moving locked || e2e_fail "the picture stands still while the session is locked: a lock is no rest"
used=$(cpu_ms 3)
echo "locked: ${used} ms of CPU in 3 s"
[ "$used" -ge 20 ] || e2e_fail "locked, the show used only $used ms of CPU in 3 s: it rests"
moving locked-later || e2e_fail "the picture stopped while the session is locked"
rest_probe session 8 >/dev/null
echo "lock: the show goes on"

rest_probe session 4 >/dev/null || e2e_fail "no notification window to send the disconnect to"
still_within 30 disconnected || e2e_fail "the picture still moves while the session is disconnected"
used=$(cpu_ms 3)
echo "disconnected: ${used} ms of CPU in 3 s"
[ "$used" -le 150 ] || e2e_fail "resting, the show used $used ms of CPU in 3 s"
moving disconnected-later && e2e_fail "the picture moved again while the session is disconnected"

rest_probe session 3 >/dev/null
moving connected || e2e_fail "the picture does not move again after the connect"
echo "disconnect and connect: passed"

rest_probe session 4 >/dev/null
still_within 30 disconnected-again || e2e_fail "the picture still moves after the second disconnect"
e2e_key x
e2e_expect_exit "$SHOW_PID" 30 "a key while resting ends the show"
echo "key while resting: passed"
