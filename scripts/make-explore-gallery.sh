#!/usr/bin/env bash
# Explores views with the native tavrin-render (each drawn exactly as the show draws it) and lays
# them out as one contact sheet, docs/explore.png, each picture labelled with its formula and the
# width of its view.
#
#   bash scripts/make-explore-gallery.sh [OUT.png]
#
# Environment: TAVRIN_GALLERY_SEED (default 2026), TAVRIN_GALLERY_COUNT (default 12),
# TAVRIN_GALLERY_SIZE (each view's size, default 256x144). Needs ImageMagick and the DejaVu fonts
# (scripts/install-deps.sh); builds tavrin-render when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/explore.png}"
seed="${TAVRIN_GALLERY_SEED:-2026}"
count="${TAVRIN_GALLERY_COUNT:-12}"
size="${TAVRIN_GALLERY_SIZE:-256x144}"
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }
source scripts/gallery-tools.sh
"$render" --explore "$seed" --count "$count" --size "$size" --out "$work"
tiles=()
for json in "$work"/view-*.json; do
  label="$(python3 -c 'import json, sys
v = json.load(open(sys.argv[1]))
kind = "Julia " if v["julia"] else ""
print("%sformula %d, width %.1e" % (kind, v["formula"], float(v["width"])))' "$json")"
  tiles+=(-label "$label" "${json%.json}.png")
done
# Four across, as many rows as it takes.
write_sheet "$out" 13 4x
