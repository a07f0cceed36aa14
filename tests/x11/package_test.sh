#!/usr/bin/env bash
# The Debian package of the hack: `cpack -G DEB` makes tavrin_<version>-1_amd64.deb with exactly
# the hack's files (section x11, dependencies from dpkg-shlibdeps), lintian finds no error in it,
# `apt-get install ./tavrin_*.deb` installs it, the installed hack runs under the real
# screen-saver daemon, and `apt-get remove` takes every file away again.
#
# Installing needs root (or sudo without a password) and a free package manager; without them the
# test is skipped (status 77) after checking the package itself.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/daemon_common.sh"
for program in cpack dpkg-deb dpkg-shlibdeps lintian fakeroot; do
  command -v "$program" >/dev/null || x11_fail "$program is missing (scripts/install-deps.sh installs it)"
done
x11_daemon_programs
x11_begin

version="$(sed -n 's/^project(Tavrin VERSION \([0-9.]*\).*/\1/p' "$TAVRIN_SOURCE_DIR/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
deb="$X11_WORK/pkg/tavrin_${version}-1_${arch}.deb"

# --- The package.
(cd "$X11_WORK" && cpack -G DEB --config "${TAVRIN_BINARY_DIR:?}/CPackConfig.cmake" -B "$X11_WORK/pkg") \
  >"$X11_WORK/cpack.log" 2>&1 || x11_fail "cpack failed: $(tail -5 "$X11_WORK/cpack.log")"
[ -f "$deb" ] || x11_fail "no $deb; cpack made: $(ls "$X11_WORK/pkg")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tavrin ] || x11_fail "package name '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || x11_fail "version '$(field Version)'"
[ "$(field Section)" = x11 ] || x11_fail "section '$(field Section)'"
for library in libc6 libx11-6 libxext6 libstdc++6; do
  field Depends | grep -q "\b$library\b" || x11_fail "Depends '$(field Depends)' lacks $library"
done
[ -n "$(field Installed-Size)" ] || x11_fail "no Installed-Size"
# Exactly the hack's files (no tests, tools or benches), with Debian's modes.
want_files="/usr/libexec/xscreensaver/tavrin 755
/usr/share/applications/screensavers/tavrin.desktop 644
/usr/share/doc/tavrin/changelog.Debian.gz 644
/usr/share/doc/tavrin/copyright 644
/usr/share/man/man6/tavrin.6.gz 644
/usr/share/xscreensaver/config/tavrin.xml 644"
got_files="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {
    mode = 0; for (i = 2; i <= 10; i++) mode = mode * 2 + (substr($1, i, 1) != "-")
    sub(/^\./, "", $6); printf "%s %o\n", $6, mode }' | sort)"
[ "$got_files" = "$want_files" ] || x11_fail "the package holds
$got_files
instead of
$want_files"
dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {exit 1}' || x11_fail "a folder is not 0755"
mkdir -p "$X11_WORK/unpacked"
dpkg-deb -x "$deb" "$X11_WORK/unpacked"
file "$X11_WORK/unpacked/usr/libexec/xscreensaver/tavrin" | grep -q ', stripped' || x11_fail "the hack is not stripped"
echo "$(basename "$deb"): section x11, Depends: $(field Depends); the hack's six files and nothing else"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$X11_WORK/lintian.log" 2>&1 ||
  x11_fail "lintian: $(cat "$X11_WORK/lintian.log")"
echo "lintian: no error ($(grep -c '^W:' "$X11_WORK/lintian.log" || true) warnings)"

# --- Install, run, remove: as root, with a free package manager.
sudo=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo=(sudo -n); else
    echo "SKIP: installing needs root or sudo without a password"
    exit 77
  fi
fi
command -v apt-get >/dev/null || { echo "SKIP: no apt-get"; exit 77; }
apt_run() {
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=20 "$@" \
      >"$X11_WORK/apt.log" 2>&1; then
    if grep -q 'Could not get lock\|Unable to acquire' "$X11_WORK/apt.log"; then
      echo "SKIP: the package manager is busy: $(grep -m1 'lock' "$X11_WORK/apt.log")"
      exit 77
    fi
    x11_fail "apt-get $*: $(tail -5 "$X11_WORK/apt.log")"
  fi
}
installed=0
remove_at_exit() {
  if [ "$installed" = 1 ]; then "${sudo[@]}" apt-get remove -y -qq tavrin >/dev/null 2>&1 || true; fi
  x11_end
}
trap remove_at_exit EXIT
chmod 755 "$X11_WORK/pkg"
chmod 644 "$deb"
apt_run install -y -qq --no-install-recommends "$deb"
installed=1
for f in $want_files; do
  [ "${f#/}" != "$f" ] || continue
  [ -e "$f" ] || x11_fail "apt-get install left out $f"
done
echo "installed with apt-get"

x11_start_xvfb 320x240
x11_daemon_check /usr/libexec/xscreensaver/tavrin

apt_run remove -y -qq tavrin
installed=0
for f in $want_files; do
  [ "${f#/}" != "$f" ] || continue
  [ ! -e "$f" ] || x11_fail "apt-get remove left $f"
done
[ ! -e /usr/share/doc/tavrin ] || x11_fail "apt-get remove left /usr/share/doc/tavrin"
dpkg-query -W -f='${db:Status-Status}' tavrin 2>/dev/null | grep -qx 'installed' && x11_fail "dpkg still lists tavrin"
echo "removed with apt-get: no file left"
