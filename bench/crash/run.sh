#!/usr/bin/env bash
# Kill -9 at random moments of a whole road of play, in the optimised build
# (build/release, built when missing); see bench/README.md. The data
# directories of failing trials are kept in build/crash/.
#   bench/crash/run.sh TRIALS      (JOBS=N parallel trials, at most 4; default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -lt 1 ]; then
  echo "usage: bench/crash/run.sh TRIALS" >&2
  exit 2
fi
binary=${OFFROAD_BINARY:-build/release/offroad}
if [ -z "${OFFROAD_BINARY:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j4 --target offroad >/dev/null
fi
exec python3 bench/crash/crash.py --binary "$binary" --jobs "${JOBS:-2}" --out "${CRASH_OUT:-build/crash}" "$@"
