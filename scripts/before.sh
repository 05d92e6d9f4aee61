#!/usr/bin/env bash
# The "before" pictures of a comparison: builds the game of an earlier commit
# (in a worktree under build/), then plays each picture script of this tree
# with it, its screenshots written to docs/before/ instead of docs/. Run from
# anywhere; needs a display or Mesa's offscreen driver (used when no DISPLAY).
#   scripts/before.sh COMMIT SCRIPT...
#   scripts/before.sh d7610f5 scripts/garage-vehicle-1.txt scripts/level-day.txt
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/before.sh COMMIT SCRIPT..." >&2
  exit 2
fi
commit=$(git rev-parse --short "$1")
shift
src="build/before-src-$commit"
bin="build/before-$commit"
if [ ! -d "$src" ]; then
  git worktree add --detach -q "$src" "$commit"
fi
cmake -S "$src" -B "$bin" -DCMAKE_BUILD_TYPE=Release -DOFFROAD_TESTS=OFF -DOFFROAD_BENCH=OFF >/dev/null
cmake --build "$bin" -j "${JOBS:-4}" --target offroad >/dev/null
mkdir -p docs/before
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copies=()
for script in "$@"; do
  copy="$tmp/$(basename "$script")"
  sed 's#^screenshot docs/#screenshot docs/before/#' "$script" > "$copy"
  copies+=("$copy")
done
OFFROAD_BINARY="$bin/offroad" scripts/pictures.sh "${copies[@]}"
