#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer) in
# build/fuzz and runs each for a while (default 60 s). The corpus they grow
# goes to build/fuzz/corpus-<target>, outside the tree; the files of the
# tree that fit a target (scenario scripts, the deployment and record
# samples) seed it. Per target it prints libFuzzer's final figures and any
# crash; the last line counts the targets that crashed.
#   bench/fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(record_fuzz promo_completion_fuzz script_fuzz command_line_fuzz deployment_fuzz store_fuzz)
fi
CXX=clang++ CC=clang cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFFROAD_FUZZ=ON \
  -DOFFROAD_TESTS=OFF -DOFFROAD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "${JOBS:-4}" --target "${targets[@]}" >/dev/null
crashed=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus-$target"
  mkdir -p "$corpus"
  seeds=()
  case $target in
    script_fuzz) seeds=(tests/scenarios) ;;
    deployment_fuzz | record_fuzz | promo_completion_fuzz) seeds=(tests/scenarios/data) ;;
  esac
  echo "== $target: $seconds s"
  # Each target runs in a directory of its own: the store's and the deployment's
  # fuzzers write their files under the system's temporary folder, by process.
  out=$("build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" \
    -rss_limit_mb=4096 "$corpus" "${seeds[@]}" 2>&1) || true
  grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" <<<"$out" || true
  if grep -qE "^==[0-9]+==ERROR|^SUMMARY|deadly signal|Test unit written" <<<"$out"; then
    crashed=$((crashed + 1))
    grep -E "Test unit written" <<<"$out" || true
  fi
done
echo "${#targets[@]} targets, $crashed with a crash"
