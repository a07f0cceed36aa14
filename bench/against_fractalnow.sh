#!/usr/bin/env bash
# Our render of one Mandelbrot view against fractalnow's (Debian package `fractalnow`), side by
# side in one run: the same view, picture size, iteration limit, escape radius and thread count,
# fractalnow with every pixel computed (-i 1: no interpolation between corners) and its cheapest
# colouring (discrete iteration count), ours with a scene's whole pipeline (records, filters,
# colouring) and no file written. The two take turns, so a machine busy with other work weighs on
# both alike. Wall and CPU seconds (user + system) of the whole process; the best of the rounds
# is what the README reports. Not a test: it prints figures.
#
# Two views:
#   (default) the whole set at 1920x1080 and 5000 iterations, fractalnow in double precision;
#   --deep    a view 1e-100 wide centred on c = i at 320x180 and 4000 iterations, fractalnow in
#             multiple precision (-l mp, 400 bits, MPFR for every pixel), ours from the decimal
#             centre and width (perturbation from one reference orbit).
#
#   bash bench/against_fractalnow.sh [--deep] [--render PROGRAM] [--size WxH] [--maxiter M]
#                                    [--threads N] [--rounds R]
set -euo pipefail
render=build/native/tools/tavrin-render
deep=0
size=
maxiter=
threads="$(nproc)"
rounds=3
while [ $# -gt 0 ]; do
  case "$1" in
    --deep) deep=1; shift ;;
    --render) render="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --maxiter) maxiter="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    *) echo "usage: $0 [--deep] [--render PROGRAM] [--size WxH] [--maxiter M] [--threads N] [--rounds R]" >&2; exit 2 ;;
  esac
done
if [ "$deep" = 1 ]; then
  size="${size:-320x180}"
  maxiter="${maxiter:-4000}"
else
  size="${size:-1920x1080}"
  maxiter="${maxiter:-5000}"
fi
command -v fractalnow >/dev/null || { echo "fractalnow is not installed (apt-get install fractalnow)" >&2; exit 2; }
[ -x "$render" ] || { echo "no $render: build first" >&2; exit 2; }
width="${size%x*}"
height="${size#*x}"

# The whole set, a quarter of whose pixels iterate to the limit, or the deep view: centre, and a
# span whose height follows the picture's aspect so both programs draw the same rectangle.
if [ "$deep" = 1 ]; then
  cx=0
  cy=1
  span_x=1e-100
  floats=(-l mp -L 400)
else
  cx=-0.6
  cy=0
  span_x=4
  floats=(-l double)
fi
span_y="$(awk -v s="$span_x" -v w="$width" -v h="$height" 'BEGIN {printf "%.17g", s * h / w}')"
view="$(awk -v cx="$cx" -v cy="$cy" -v sx="$span_x" -v sy="$span_y" \
  'BEGIN {printf "%.17g,%.17g,%.17g,%.17g", cx - sx / 2, cy - sy / 2, cx + sx / 2, cy + sy / 2}')"
if [ "$deep" = 1 ]; then
  where=(--centre "$cx,$cy" --width "$span_x")
else
  where=(--view "$view")
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/view.cfg" <<EOF
C075
MANDELBROT
$cx $cy $span_x $span_y
2 $maxiter
1
0x0
ITERATIONCOUNT
DISCRETE
IDENTITY
0.01 0
0 0x000000 0.5 0xFFFFFF 1 0x000000
EOF

# timed COMMAND...: one run's "wall cpu" from /usr/bin/time.
timed() {
  /usr/bin/time -o "$work/time" -f "%e %U %S" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk '{printf "%.2f %.2f", $1, $2 + $3}' "$work/time"
}

echo "view: centre $cx,$cy span $span_x x $span_y, ${width}x$height, $maxiter iterations, escape radius 2, $threads threads"
echo "round | tavrin-render wall cpu | fractalnow wall cpu | ratio (wall) | load"
for round in $(seq 1 "$rounds"); do
  ours="$(timed "$render" --scene 0 --formula 0 --p1 0,0 "${where[@]}" --bailout 4 --maxiter "$maxiter" \
    --size "$size" --threads "$threads" --time)"
  theirs="$(timed fractalnow -c "$work/view.cfg" -x "$width" -y "$height" "${floats[@]}" -i 1 -j "$threads" \
    -o "$work/out.ppm")"
  ratio="$(awk -v a="${ours%% *}" -v b="${theirs%% *}" 'BEGIN {printf "%.1f", (a > 0 ? b / a : 0)}')"
  echo "$round | $ours | $theirs | $ratio | $(cut -d' ' -f1 /proc/loadavg)"
done
