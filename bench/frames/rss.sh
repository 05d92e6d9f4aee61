#!/bin/sh
# The window build's peak resident memory (textures and GL buffers count: the
# software renderer keeps them in the process) over ten seconds of a level
# driven by the bot, in a 1280 x 720 offscreen window; a reference binary (an
# earlier build, kept apart) right after ours.
#
#   bench/frames/rss.sh [LEVEL [GAME_BINARY [REFERENCE_GAME_BINARY]]]
#
# LEVEL defaults to 32, GAME_BINARY to build/release/offroad. One line a
# binary: its peak RSS in MB.
set -eu
level=${1:-32}
game=${2:-build/release/offroad}
ref=${3:-}
export SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2
peak() {
  dir=$(mktemp -d)
  printf 'set gameplaystart 1\nrun 10\n' > "$dir/script.txt"
  /usr/bin/time -f '%M' -o "$dir/rss" "$1" --scene extra --level "$level" --autopilot \
    --script "$dir/script.txt" --data-dir "$dir" > "$dir/log.txt"
  echo "$1: level $level, peak RSS $(($(cat "$dir/rss") / 1024)) MB"
  rm -rf "$dir"
}
peak "$game"
if [ -n "$ref" ]; then peak "$ref"; fi
