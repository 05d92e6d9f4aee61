#!/bin/sh
# Every screen's frame times against the floor of the same GL path, then the
# headless cost of a physics step of levels 1 and 32 against the vehicle
# alone, all in one run, pinned to cores 0-3 (or TASKSET_CPUS).
#
#   bench/frames/run.sh [BUILD_DIR] [REFERENCE_FRAMES_BINARY [REFERENCE_BENCH_BINARY]]
#
# BUILD_DIR defaults to build/release (its bench/offroad_frames and
# bench/offroad_bench). A reference binary (an earlier build, kept apart) runs
# side by side: each program of the reference right after ours.
set -eu
build=${1:-build/release}
ref_frames=${2:-}
ref_bench=${3:-}
cpus=${TASKSET_CPUS:-0-3}
export SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2
pin() { taskset -c "$cpus" "$@"; }

echo "== frames: $build/bench/offroad_frames"
pin "$build/bench/offroad_frames"
if [ -n "$ref_frames" ]; then
  echo "== frames, reference: $ref_frames"
  pin "$ref_frames"
fi
filter='BM_WheelColliderVehicle$|BM_LevelHeadlessStep/level:(1|32)/'
echo "== headless physics step: $build/bench/offroad_bench"
pin "$build/bench/offroad_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null
if [ -n "$ref_bench" ]; then
  echo "== headless physics step, reference: $ref_bench"
  pin "$ref_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null
fi
