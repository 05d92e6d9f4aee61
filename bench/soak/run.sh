#!/usr/bin/env bash
# Bot play looping all levels for HOURS of game time (default 10) in the
# optimised build (build/release, built when missing); see bench/README.md.
#   bench/soak/run.sh [HOURS]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary=${OFFROAD_BINARY:-build/release/offroad}
if [ -z "${OFFROAD_BINARY:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j4 --target offroad >/dev/null
fi
exec python3 bench/soak/soak.py --binary "$binary" --hours "${1:-10}"
