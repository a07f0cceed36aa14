# shellcheck shell=bash
# The hack under the real screen-saver daemon (sourced after lib.sh by xscreensaver_test.sh, which
# runs the hack `cmake --install` put in a folder, and package_test.sh, which runs the one the
# Debian package installed).
#
# The daemon refuses to run hacks as root, so as root it runs as an unprivileged user of its own
# (tavrin-x11-test, made when missing), allowed onto the display by name.

# x11_daemon_programs: fails the test unless the daemon's programs are there.
x11_daemon_programs() {
  local program
  for program in xscreensaver xscreensaver-command xhost; do
    command -v "$program" >/dev/null || x11_fail "$program is missing (scripts/install-deps.sh installs it)"
  done
}

# x11_daemon_check HACK: with `HACK -root` as the daemon's only mode on the test's Xvfb (320x240),
# `xscreensaver-command -activate` brings up exactly tavrin-render's picture of the user's
# ~/.config/tavrin/Tavrin.ini (scene 3, depth 40), and `-deactivate` ends the hack at once,
# leaving no shared memory; then the daemon exits.
x11_daemon_check() {
  local hack="$1" i user home daemon
  # --- Who runs the daemon.
  if [ "$(id -u)" = 0 ]; then
    user=tavrin-x11-test
    id "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      x11_fail "cannot make the user $user"
    xhost "+SI:localuser:$user" >/dev/null
    as_user() { runuser -u "$user" -- "$@"; }
  else
    user="$(id -un)"
    as_user() { "$@"; }
  fi
  home="$X11_WORK/daemon-home"
  mkdir -p "$home/.config/tavrin"
  # The settings: scene 3, shown again and again (selection mode 0), depth 40, random depth off.
  {
    printf '[Section]\r\n\x91\x49\x91\xf0=3\r\n\x91\x49\x91\xf0\x95\xfb\x96\x40=0\r\n'
    printf '\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab=40\r\n\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa=0\r\n'
  } >"$home/.config/tavrin/Tavrin.ini"
  cat >"$home/.xscreensaver" <<EOF
mode: one
selected: 0
timeout: 0:30:00
cycle: 0:00:00
lock: False
fade: False
unfade: False
splash: False
programs: "Tavrin" $hack -root \\n
EOF
  chown -R "$user" "$home"
  daemon_env=(env HOME="$home" DISPLAY="$DISPLAY")
  command_daemon() { as_user "${daemon_env[@]}" xscreensaver-command "$@"; }

  # The picture is held once finished (TAVRIN_HOLD_PICTURE reaches the hack through the daemon).
  as_user "${daemon_env[@]}" TAVRIN_HOLD_PICTURE=1 xscreensaver -no-splash -verbose >"$X11_WORK/daemon.log" 2>&1 &
  daemon=$!
  x11_track "$daemon"
  for i in $(seq 1 100); do
    command_daemon -time >/dev/null 2>&1 && break
    kill -0 "$daemon" 2>/dev/null || x11_fail "the daemon ended: $(tail -5 "$X11_WORK/daemon.log")"
    sleep 0.1
  done
  command_daemon -time >/dev/null 2>&1 || x11_fail "the daemon does not answer: $(tail -5 "$X11_WORK/daemon.log")"
  echo "the daemon runs as $user"

  # --- Activate: the fractal.
  x11_render "$X11_WORK/want.png" --size 320x240 --scene 3 --depth 40
  command_daemon -activate >/dev/null
  HACK_PID=""
  for i in $(seq 1 100); do
    HACK_PID="$(pgrep -u "$user" -x tavrin || true)"
    [ -n "$HACK_PID" ] && break
    sleep 0.1
  done
  [ -n "$HACK_PID" ] || x11_fail "the daemon started no tavrin: $(tail -5 "$X11_WORK/daemon.log")"
  X11_HACK_ERR="$X11_WORK/daemon.log"
  x11_wait_picture "$X11_WORK/want.png" xscreensaver-active 60
  echo "-activate: tavrin ($(tr '\0' ' ' <"/proc/$HACK_PID/cmdline")) shows scene 3 at depth 40 from Tavrin.ini"
  tr '\0' '\n' <"/proc/$HACK_PID/environ" | grep -q '^XSCREENSAVER_WINDOW=0x' || x11_fail "the daemon gave the hack no window"
  [ -n "$(x11_segments "$HACK_PID")" ] || x11_fail "the hack under the daemon uses no shared memory"

  # --- Deactivate: the hack ends at once (the daemon sends SIGTERM) and leaves nothing behind.
  command_daemon -deactivate >/dev/null
  x11_wait_gone "$HACK_PID" 5 || x11_fail "-deactivate did not end tavrin within 5 s"
  echo "-deactivate: tavrin ended within $X11_GONE_MS ms"
  [ -z "$(x11_segments "$HACK_PID")" ] || x11_fail "shared memory outlived the hack"
  # (One that has ended may wait a while as a zombie for the system to collect it.)
  [ -z "$(ps -u "$user" -o stat=,comm= | awk '$2 == "tavrin" && $1 !~ /^Z/')" ] ||
    x11_fail "a tavrin of the daemon is still running"

  shot="$(x11_screenshot xscreensaver-deactivated)"
  [ "$(x11_differing "$shot" "$X11_WORK/want.png")" != 0 ] || x11_fail "the fractal is still on the screen"
  echo "no shared memory left, the screen is back"

  command_daemon -exit >/dev/null
  x11_wait_gone "$daemon" 10 || x11_fail "the daemon did not exit"
}
