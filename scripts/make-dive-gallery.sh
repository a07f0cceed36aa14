#!/usr/bin/env bash
# Screenshots of a dive as the Linux hack shows it: the hack runs on a virtual display (Xvfb) with
# Explore's dive at a fast pace, the screen is taken at a few moments of the dive, and the shots
# are laid out as one sheet, docs/dive.png, each labelled with its moment and how deep the dive
# was then (the hack's own log line, "dive depth"). Every shot is of the dive that started first.
#
#   bash scripts/make-dive-gallery.sh [OUT.png]
#
# Environment: TAVRIN_GALLERY_SIZE (the virtual screen, default 480x270), TAVRIN_GALLERY_PACE
# (default 9: twice as deep every second), TAVRIN_GALLERY_MOMENTS (seconds into the dive, default
# "4 15 30 60 120 240"), TAVRIN_GALLERY_DISPLAY (default :95). Needs Xvfb, ImageMagick and the
# DejaVu fonts (scripts/install-deps.sh); builds the hack and tavrin-render when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/dive.png}"
size="${TAVRIN_GALLERY_SIZE:-480x270}"
pace="${TAVRIN_GALLERY_PACE:-9}"
moments="${TAVRIN_GALLERY_MOMENTS:-4 15 30 60 120 240}"
display="${TAVRIN_GALLERY_DISPLAY:-:95}"
source scripts/gallery-tools.sh
hack=build/native/platform/x11/tavrin
if [ ! -x "$hack" ]; then cmake --build --preset native --target tavrin; fi
. tests/e2e/lib.sh

xvfb_pid="" hack_pid=""
finish() {
  if [ -n "$hack_pid" ]; then kill "$hack_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
e2e_start_xvfb "$display" "$size"
xvfb_pid="$E2E_XVFB_PID"

# A home of its own: no settings of yours, no kept views in your folders.
mkdir -p "$work/home"
log="$work/hack.log"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  TAVRIN_LOG="$log" "$hack" -display "$display" -root -dive -dive-pace "$pace" -cycle-frames 32767 \
  >"$work/hack.out" 2>&1 &
hack_pid=$!

# The moments count from the dive's first log line.
for _ in $(seq 1 600); do
  grep -q '^dive start' "$log" 2>/dev/null && break
  kill -0 "$hack_pid" 2>/dev/null || { cat "$work/hack.out" >&2; echo "the hack ended" >&2; exit 1; }
  sleep 0.1
done
grep -q '^dive start' "$log" || { echo "no dive started" >&2; exit 1; }
started=$(date +%s.%N)
tiles=()
n=0
for moment in $moments; do
  now=$(date +%s.%N)
  wait_for=$(python3 -c "import sys; print(max(0.0, $started + $moment - $now))")
  sleep "$wait_for"
  n=$((n + 1))
  shot="$work/shot-$n.png"
  import -display "$display" -window root "$shot"
  # The last depth line's width, shortened to two figures.
  width="$(grep '^dive depth' "$log" | tail -n1 | sed -n 's/.* width=\([^ ]*\).*/\1/p')"
  width="$(python3 -c 'import sys
m, e = sys.argv[1].split("e") if "e" in sys.argv[1] else ("", "")
print("%.1fe%d" % (float(m), int(e)) if m else "?")' "$width")"
  tiles+=(-label "after $moment s: $width wide" "$shot")
done
grep -q '^dive end' "$log" && echo "note: a dive ended before the last moment; later shots are of the next scene" >&2
write_sheet "$out" 13 3x
