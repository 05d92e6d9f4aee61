#!/usr/bin/env bash
# Makes the pictures under docs/ again: plays every picture script under
# scripts/ (a script with a screenshot command) in the window build, with the
# options its leading comment gives (--scene, --level, --screen, --dpi,
# --gl, --promo-url, --ads, --frame-dt, --autopilot; $PWD as the
# repository's root), each on a fresh data
# directory. Needs a display or Mesa's offscreen driver (used when no DISPLAY).
#   scripts/pictures.sh                 every picture script
#   scripts/pictures.sh scripts/level-day.txt ...
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${OFFROAD_BINARY:-build/release/offroad}
if [ -z "${OFFROAD_BINARY:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "${JOBS:-4}" --target offroad >/dev/null
fi
[ -n "${DISPLAY:-}" ] || export SDL_VIDEODRIVER=offscreen
scripts=("$@")
if [ ${#scripts[@]} -eq 0 ]; then
  mapfile -t scripts < <(grep -l '^screenshot ' scripts/*.txt)
fi
status=0
for script in "${scripts[@]}"; do
  # The options of the command line in the script's leading comment.
  header=$(sed -n '/^[^#]/q;p' "$script" | sed 's/^#//; s/\\$//' | tr '\n' ' ')
  options=()
  read -r -a options < <(grep -oE -- '--(scene|level|screen|dpi|gl|promo-url|ads|frame-dt) [^ ]+|--autopilot' <<<"$header" |
    sed "s#\\\$PWD#$PWD#g" | tr '\n' ' ') || true
  data=$(mktemp -d)
  if "$binary" "${options[@]}" --script "$script" --data-dir "$data/data" > "$data/out.txt" 2>&1; then
    echo "$script: $(grep -oE '^screenshot [^ ]+' "$script" | cut -d' ' -f2 | tr '\n' ' ')"
  else
    echo "$script (${options[*]}): failed" >&2
    tail -5 "$data/out.txt" >&2
    status=1
  fi
  rm -rf "$data"
done
exit $status
