#!/bin/sh
# The window build's peak resident memory (textures and GL buffers count: the
# software renderer keeps them in the process) over ten seconds of a level
# driven by the bot, or of the menu, in a 1280 x 720 offscreen window; a
# reference binary (an earlier build, kept apart) right after ours.
#
#   bench/frames/rss.sh [LEVEL|menu [GAME_BINARY [REFERENCE_GAME_BINARY]]]
#
# LEVEL defaults to 32, GAME_BINARY to build/release/offroad; "menu" starts
# in the menu instead. HEADLESS=1 runs the same without a window. One line a
# binary: its peak RSS in MiB (and KiB).
set -eu
level=${1:-32}
game=${2:-build/release/offroad}
ref=${3:-}
export SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2
if [ "$level" = menu ]; then
  start="--scene Menu"
  what="the menu"
else
  start="--scene extra --level $level --autopilot"
  what="level $level"
fi
if [ -n "${HEADLESS:-}" ]; then
  start="--headless $start"
  what="$what, headless"
fi
peak() {
  dir=$(mktemp -d)
  printf 'set gameplaystart 1\nrun 10\n' > "$dir/script.txt"
  # shellcheck disable=SC2086 # $start is a list of options
  /usr/bin/time -f '%M' -o "$dir/rss" "$1" $start --script "$dir/script.txt" --data-dir "$dir" > "$dir/log.txt"
  kib=$(cat "$dir/rss")
  echo "$1: $what, peak RSS $((kib / 1024)) MiB ($kib KiB)"
  rm -rf "$dir"
}
peak "$game"
if [ -n "$ref" ]; then peak "$ref"; fi
