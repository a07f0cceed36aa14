#!/usr/bin/env bash
# /p <hwnd> in Explore (selection mode 3): the preview explores too, drawing a view of its own to
# the last line (not the scene the ini file names, which Explore leaves aside), and keeps nothing:
# no %APPDATA%\Tavrin\views appears.
#
# Wine draws another program's child window only over the desktop, so with the desktop as the
# parent the preview covers the whole screen and a screenshot shows it.
set -euo pipefail
. "$(dirname "$0")/show_common.sh"
e2e_attach

appdata="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
[ -n "$appdata" ] && [ "$appdata" != "%APPDATA%" ] || e2e_fail "Wine names no APPDATA folder"
views="$(winepath -u "$appdata" 2>/dev/null)" || e2e_fail "no Linux path for $appdata"
views="${views%/}/Tavrin/views"
rm -rf "$views"

read -r width height <<<"$(show_screen_size)"
show_prepare preview-explore
show_write_ini 0 3 20 1000
"$TAVRIN_TOOLS_DIR/tavrin-render" --params "$SHOW_DIR/Tavrin.fs1" --size "${width}x${height}" --scene 0 --depth 20 \
  --png "$SHOW_ARTIFACTS/preview-explore-scene0.png" >/dev/null || e2e_fail "tavrin-render failed"

e2e_helper window-helper "$SHOW_DIR/desktop.out" --pos 600,500 --size 100x100 --exit-after 240000
desktop="$(e2e_wait_line "$SHOW_DIR/desktop.out" '^desktop ' 20 | awk '{print $2}')"
e2e_scr "$SHOW_DIR" "$SHOW_DIR/scr.out" /p "$desktop"
scr_pid=$E2E_PID

# The first picture is done when the last line holds something else than black.
limit="$(e2e_ceiling 90)"
started=$SECONDS
until e2e_screenshot "$SHOW_ARTIFACTS/preview-explore.png" &&
  [ "$(show_pixel_count "$SHOW_ARTIFACTS/preview-explore.png" "${width}x1+0+$((height - 1))" '#000000')" -lt "$width" ]; do
  e2e_alive "$scr_pid" || e2e_fail "the preview ended before it drew a picture"
  [ $((SECONDS - started)) -lt "$limit" ] || e2e_fail "the preview drew no picture to its last line within $limit s"
  sleep 0.5
done
e2e_alive "$scr_pid" || e2e_fail "the preview ended"
differing="$(compare -metric AE "$SHOW_ARTIFACTS/preview-explore.png" "$SHOW_ARTIFACTS/preview-explore-scene0.png" null: 2>&1 || true)"
[ "${differing%% *}" -gt 0 ] 2>/dev/null || e2e_fail "the preview drew the ini file's scene 0, not an explored view"
[ ! -e "$views" ] || e2e_fail "the preview kept views in $views: $(ls "$views" | tr '\n' ' ')"
kill -9 "$scr_pid"
echo "the preview explored (a picture unlike scene 0, $differing pixels apart) and kept no view"
