#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer) in
# build/fuzz and runs each for a while (default 60 s). The corpus they grow
# goes to build/fuzz/corpus-<target>, outside the tree.
#   bench/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFFROAD_FUZZ=ON \
  -DOFFROAD_TESTS=OFF -DOFFROAD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target record_fuzz promo_completion_fuzz >/dev/null
for target in record_fuzz promo_completion_fuzz; do
  mkdir -p "build/fuzz/corpus-$target"
  echo "== $target: $seconds s"
  "build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    "build/fuzz/corpus-$target" 2>&1 |
    grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
done
