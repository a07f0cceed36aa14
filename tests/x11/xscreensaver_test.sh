#!/usr/bin/env bash
# tavrin under the real screen-saver daemon on Xvfb: `cmake --install` puts the hack and its
# settings page where the daemon looks; with `tavrin -root` as the daemon's only mode,
# `xscreensaver-command -activate` brings up exactly tavrin-render's picture of the user's
# ~/.config/tavrin/Tavrin.ini, and `-deactivate` ends the hack at once, leaving no shared memory.
#
# The daemon refuses to run hacks as root, so as root the test runs it as an unprivileged user of
# its own (made when missing), allowed onto the display by name.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/daemon_common.sh"
x11_daemon_programs
x11_begin
x11_start_xvfb 320x240

# --- The install.
prefix="$X11_WORK/prefix"
cmake --install "${TAVRIN_BINARY_DIR:?}" --prefix "$prefix" >/dev/null || x11_fail "cmake --install failed"
hack="$prefix/libexec/xscreensaver/tavrin"
page="$prefix/share/xscreensaver/config/tavrin.xml"
[ -x "$hack" ] || x11_fail "no program at $hack"
python3 - "$page" <<'EOF' || x11_fail "the settings page $page is not what the daemon's settings expect"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "tavrin" and root.get("_label") == "Tavrin", root.attrib
assert "fractal" in root.findtext("_description", ""), "no description"
args = [e.get("arg") or e.get("arg-set") or "" for e in root.iter()]
for option in ("-root", "-scene -1", "-scene 0", "-scene 13", "-depth %", "-random-depth", "-no-random-depth", "-cycle-frames %",
               "-explore", "-no-explore",
               "-params %"):
    assert option in args, option
EOF
chmod -R a+rX "$prefix"
echo "installed: $hack and $page"

x11_daemon_check "$hack"
