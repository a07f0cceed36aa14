#!/usr/bin/env bash
# Every scene through several tavrin-render programs, side by side in one run: wall and CPU
# seconds (user + system) of the whole process at the given size and depth, no file written (so
# PNG encoding is not counted). The programs take turns scene by scene, so a machine busy with
# other work weighs on all of them alike; the load average is printed on each line. Not a test:
# it prints figures.
#
#   bash bench/compare_render.sh [--size WxH] [--depth D] PROGRAM...   (default 3840x2160, 200)
set -euo pipefail
size=3840x2160
depth=200
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --depth) depth="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--size WxH] [--depth D] PROGRAM..." >&2; exit 2; }
header="scene"
for program in "$@"; do header+=" | $(basename "$program") wall cpu"; done
echo "$header | load"
for scene in $(seq 0 13); do
  line="$scene"
  for program in "$@"; do
    out=$({ /usr/bin/time -f "%e %U %S" "$program" --scene "$scene" --depth "$depth" --size "$size" >/dev/null; } 2>&1 | tail -1)
    line+=" | $(awk '{printf "%.2f %.2f", $1, $2 + $3}' <<<"$out")"
  done
  echo "$line | $(cut -d' ' -f1 /proc/loadavg)"
done
