#!/bin/sh
# Takes the pictures of the picture scripts (boot, menu pages, level list,
# garage, driving screen by day and night, rain, result) with two builds of
# the game and compares them picture by picture (scripts/compare-pictures.py).
#
#   scripts/pictures-side-by-side.sh BEFORE_BINARY AFTER_BINARY [OUT_DIR]
#
# Run from the repository's root. OUT_DIR (default /tmp/offroad-pictures) gets
# before/ and after/; exit status 1 when a picture differs past the tolerance.
set -eu
before=$1
after=$2
out=${3:-/tmp/offroad-pictures}
export SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2
shoot() {  # binary side
  dir="$out/$2"
  rm -rf "$dir" && mkdir -p "$dir/scripts"
  bin=$1
  run() {  # script [options...]
    script=$1
    shift
    sed "s|^screenshot docs/|screenshot $dir/|" "scripts/$script.txt" > "$dir/scripts/$script.txt"
    "$bin" --screen 1280x720 "$@" --script "$dir/scripts/$script.txt" --data-dir "$dir/data-$script" \
      > "$dir/$script.log" 2>&1 || echo "$bin $script: the script failed (see $dir/$script.log)"
  }
  run boot-screen
  run menu-screens
  run menu-levels
  run driving-screen --scene extra --level 1
  run level-rain --scene extra --level 3 --autopilot
  run result-screens --scene extra --level 1 --autopilot
}
shoot "$before" before
shoot "$after" after
exec python3 "$(dirname "$0")/compare-pictures.py" "$out/before" "$out/after"
