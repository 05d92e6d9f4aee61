#!/usr/bin/env bash
# Random play over every scene in the sanitizer build (build/asan, built when
# missing), headless with one run in ten in an offscreen window; see
# bench/README.md. Failing runs are kept, shrunk, in build/monkey/.
#   bench/monkey/run.sh RUNS [SEED]      (JOBS=N parallel runs, at most 4; default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -lt 1 ]; then
  echo "usage: bench/monkey/run.sh RUNS [SEED]" >&2
  exit 2
fi
binary=${OFFROAD_BINARY:-build/asan/offroad}
if [ -z "${OFFROAD_BINARY:-}" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j4 --target offroad >/dev/null
fi
exec python3 bench/monkey/monkey.py --binary "$binary" --jobs "${JOBS:-2}" --out "${MONKEY_OUT:-build/monkey}" "$@"
