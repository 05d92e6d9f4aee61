#!/usr/bin/env bash
# Takes the pictures of the boot screen, the menu's main page, the first-run
# pages, the quit page and the cross-promotion page with long names, in the
# window build drawn offscreen, at 1280x720, each run with a fresh data
# directory. Run from the repository's root:
#   scripts/page-shots.sh [GAME [OUTDIR]]
# GAME defaults to build/release/offroad, OUTDIR to docs (the pictures of an
# older build go to docs/before: scripts/page-shots.sh OLD/offroad docs/before).
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/release/offroad}
out=${2:-docs}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shoot() {  # SCRIPT [OPTIONS...]: runs SCRIPT with its pictures written to $out
  local script=$1
  shift
  sed "s#^screenshot docs/#screenshot $out/#" "scripts/$script" >"$work/$script"
  rm -rf "$work/data"
  SDL_VIDEODRIVER=offscreen "$game" --script "$work/$script" --data-dir "$work/data" "$@" >/dev/null
}
shoot boot-screen.txt
shoot pages.txt --promo-url "file://$PWD/scripts/promo-long.json"
# menu-screens.txt also pictures the settings page and the garage; only the
# main page is kept here.
mkdir -p "$work/menu"
sed "s#^screenshot docs/#screenshot $work/menu/#" scripts/menu-screens.txt >"$work/menu-screens.txt"
rm -rf "$work/data"
SDL_VIDEODRIVER=offscreen "$game" --script "$work/menu-screens.txt" --data-dir "$work/data" >/dev/null
cp "$work/menu/menu-main.png" "$out/menu-main.png"
echo "pictures in $out"
