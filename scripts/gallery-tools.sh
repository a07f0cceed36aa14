# Sourced by the gallery scripts: checks for ImageMagick and the DejaVu font, builds the native
# tavrin-render when it is missing, and sets $font, $render and a $work folder removed on exit.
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
