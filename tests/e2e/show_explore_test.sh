#!/usr/bin/env bash
# `Tavrin.scr /s` in Explore (selection mode 3): every scene is a view the show keeps as a view
# file in %APPDATA%\Tavrin\views before drawing it, the scene on the screen is exactly what
# `tavrin-render --view-file` draws of that file at the screen's size, and the next scene is
# another view.
#
# The steady moment to look: a parameter file with a 16-entry palette leaves colour cycling
# without room to shift, so the show puts up its "No frames to draw" box and the explored picture
# stays on the screen behind it until the box is answered. No other view is found meanwhile: the
# newest view file is the one on the screen.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
views=""
# The show's end, and this test's views gone with it (later starts in the run would keep theirs).
explore_end() {
  show_end
  if [ -n "$views" ]; then rm -rf "$views"; fi
}
e2e_attach_with explore_end

read -r width height <<<"$(show_screen_size)"
show_prepare explore
show_small_palette_params
show_write_ini 0 3 60 100  # scene and depth play no part in Explore

# The run's history folder, emptied: this test's views are the only ones in it.
appdata="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
[ -n "$appdata" ] && [ "$appdata" != "%APPDATA%" ] || e2e_fail "Wine names no APPDATA folder"
views="$(winepath -u "$appdata" 2>/dev/null)" || e2e_fail "no Linux path for $appdata"
views="${views%/}/Tavrin/views"
rm -rf "$views"

# view_files: the history's view files, oldest first (their names sort by time and sequence).
view_files() { find "$views" -maxdepth 1 -name 'view-*.json' 2>/dev/null | sort; }

# wait_views N: waits until the show has kept N views; fails when the show ends first.
wait_views() {
  local limit started=$SECONDS
  limit="$(e2e_ceiling 120)"
  until [ "$(view_files | wc -l)" -ge "$1" ]; do
    e2e_alive "$SHOW_PID" || e2e_fail "Tavrin.scr ended before it kept $1 views in $views"
    [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "fewer than $1 views in $views within $limit s"
    sleep 0.1
  done
}

show_start /s
wait_views 1
show_wait_window '"Tavrin"' 120 || e2e_fail "no 'No frames to draw' box within 120 s"
shot="$(show_screenshot show-explore-steady)"
drawn="$(view_files | tail -n 1)"
cp "$drawn" "$SHOW_ARTIFACTS/show-explore-view.json"
grep -q '"tavrinView": 1' "$drawn" || e2e_fail "$drawn is no view file"

"$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size "${width}x${height}" --view-file "$drawn" \
  --png "$SHOW_ARTIFACTS/show-explore-expected.png" >/dev/null || e2e_fail "tavrin-render --view-file $drawn failed"
differing="$(show_differing_outside_box "$shot" "$SHOW_ARTIFACTS/show-explore-expected.png" show-explore)"
[ "$differing" = 0 ] || e2e_fail "the screen differs from tavrin-render --view-file in $differing pixels (see $SHOW_ARTIFACTS)"
echo "the show drew the view it kept ($(basename "$drawn")) exactly as tavrin-render --view-file (${width}x${height})"

# The box answered, the melt and the next scene: a new view, kept as a file of its own.
kept="$(view_files | wc -l)"
xdotool key Return
wait_views "$((kept + 1))"
next="$(view_files | tail -n 1)"
[ "$next" != "$drawn" ] || e2e_fail "no new view file for the next scene"
! cmp -s <(grep -v '"seed"' "$drawn") <(grep -v '"seed"' "$next") || e2e_fail "the next scene repeats the view"
echo "the next scene is a new view ($(basename "$next"))"
