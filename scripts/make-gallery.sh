#!/usr/bin/env bash
# Renders the 14 scenes with the native tavrin-render (exactly as the show draws them) and lays
# them out as one labelled contact sheet, docs/scenes.png, the picture at the top of the README.
#
#   bash scripts/make-gallery.sh [OUT.png]
#
# Environment: TAVRIN_GALLERY_SIZE (each scene's size, default 256x192), TAVRIN_GALLERY_DEPTH
# (default 40). Needs ImageMagick and the DejaVu fonts (scripts/install-deps.sh); builds
# tavrin-render when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/scenes.png}"
size="${TAVRIN_GALLERY_SIZE:-256x192}"
depth="${TAVRIN_GALLERY_DEPTH:-40}"
source scripts/gallery-tools.sh
tiles=()
for scene in $(seq 0 13); do
  "$render" --scene "$scene" --depth "$depth" --size "$size" --png "$work/$scene.png"
  tiles+=(-label "Scene $scene" "$work/$scene.png")
done
# Seven across, two rows.
write_sheet "$out" 15 7x2
