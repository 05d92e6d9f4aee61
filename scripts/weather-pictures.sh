#!/bin/sh
# The weather pictures: the wheel dust at night in the headlights (level 4),
# rain by day (level 32) and rain at night (level 35), each made by its
# scripts/weather-*.txt in the offscreen window at 1280 x 720.
#
#   scripts/weather-pictures.sh [GAME_BINARY [FOLDER]]
#
# GAME_BINARY defaults to build/release/offroad, FOLDER to docs (the
# pictures of an earlier build, kept apart, go to docs/before).
set -eu
game=${1:-build/release/offroad}
out=${2:-docs}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=offscreen
for shot in night-dust:4 rain:32 rainy-night:35; do
  name=${shot%%:*}
  level=${shot#*:}
  sed "s#docs/weather-#$out/weather-#" "scripts/weather-$name.txt" >"$data/$name.txt"
  rm -rf "$data/store"
  "$game" --scene extra --level "$level" --autopilot --script "$data/$name.txt" --data-dir "$data/store" >/dev/null
done
