# Sourced by the gallery scripts: checks for ImageMagick and the DejaVu font, builds the native
# tavrin-render when it is missing, and sets $font, $render and a $work folder removed on exit;
# write_sheet turns the labelled tiles into the finished contact sheet.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
render=build/native/tools/tavrin-render
for program in montage convert; do
  command -v "$program" >/dev/null || { echo "$program is missing: install imagemagick" >&2; exit 1; }
done
[ -f "$font" ] || { echo "no $font: install fonts-dejavu-core" >&2; exit 1; }
if [ ! -x "$render" ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native --target tavrin-render
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# write_sheet OUT POINTSIZE TILE: lays the labelled "${tiles[@]}" out as one sheet in OUT, white
# labels under each picture on a dark sheet. 256 colours keep the file small (the pictures come
# from a 256-entry palette and its blends).
write_sheet() {
  local out="$1" pointsize="$2" tile="$3"
  mkdir -p "$(dirname "$out")"
  montage -font "$font" -pointsize "$pointsize" -fill '#e8e8e8' -background '#1b1b1b' \
    "${tiles[@]}" -tile "$tile" -geometry "$size+6+6" "$work/sheet.png"
  convert "$work/sheet.png" -dither None -colors 256 -define png:exclude-chunks=date,time -strip "PNG8:$out"
  echo "wrote $out ($(du -k "$out" | cut -f1) KB)"
}
