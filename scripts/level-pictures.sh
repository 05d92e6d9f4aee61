#!/bin/sh
# The pictures of levels 1 (day), 8 (night), 24 (rain) and 35 (rainy night)
# with the HUD, in a 1280 x 720 offscreen window, the driving bot at the wheel:
#
#   scripts/level-pictures.sh [GAME_BINARY [OUT_DIR]]
#
# GAME_BINARY defaults to build/release/offroad and OUT_DIR to docs. The
# pictures in docs/before/ were made by a build of the tree before the ground
# and props had their textures and shapes:
#   git archive <commit> | tar -x -C /tmp/before && cd /tmp/before &&
#   cmake --preset release && cmake --build --preset release -j4 --target offroad
#   scripts/level-pictures.sh /tmp/before/build/release/offroad docs/before
set -eu
game=${1:-build/release/offroad}
out=${2:-docs}
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2
for n in 1 8 24 35; do
  data=$(mktemp -d)
  script=$data/level-$n.txt
  sed "s|docs/level-$n.png|$out/level-$n.png|" "scripts/level-$n.txt" > "$script"
  "$game" --scene extra --level "$n" --autopilot --script "$script" --data-dir "$data" > "$data/log.txt" ||
    { cat "$data/log.txt"; exit 1; }
  rm -rf "$data"
done
