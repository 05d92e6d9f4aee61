#!/usr/bin/env bash
# Cross-compiles the game and its tests for aarch64 (the optimised build)
# against Debian's arm64 libraries, then runs the tests under qemu-user and
# prints ctest's summary. Installs what is missing (the arm64 architecture,
# the cross g++, qemu-user, the arm64 -dev packages), as scripts/deps.sh does.
# Not part of ./check. JOBS sets the parallel builds and tests (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-6}
build=build/arm64

host_packages=(cmake make pkg-config file g++-aarch64-linux-gnu qemu-user
  libglm-dev libcli11-dev nlohmann-json3-dev)  # header-only: one copy serves both
arm64_packages=(libsqlite3-dev libgtest-dev libgmock-dev libbullet-dev libsdl2-dev libstb-dev
  libopenal-dev libcurl4-openssl-dev)

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

updated=no
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "adding the arm64 architecture"
  "${sudo[@]}" dpkg --add-architecture arm64
  "${sudo[@]}" apt-get update -qq
  updated=yes
fi
missing=()
for p in "${host_packages[@]}" "${arm64_packages[@]/%/:arm64}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}"
  [[ $updated == yes ]] || "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

echo "== arm64: configure and build ($build)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DOFFROAD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
file "$build/offroad" "$build/tests/offroad_tests"

echo "== arm64: test under $(qemu-aarch64 --version | head -n 1)"
# The tests that draw in a window (SDL's offscreen driver on the arm64
# llvmpipe) pass under qemu-user too, but at 30 to 130 s each: they are left
# out unless OFFROAD_ARM64_GL=1. Sound plays into OpenAL's null or wave
# driver, which needs no device.
gl_suites='(RendererTest|PointerPathTest|WindowedRunTest|UniformLookupTest|TestAdPictureTest)\.'
exclude=()
if [[ ${OFFROAD_ARM64_GL:-0} != 1 ]]; then
  exclude=(-E "$gl_suites")
  echo "skipped: the tests matching $gl_suites draw with OpenGL in a window, which the software renderer" \
    "under qemu-user takes 30 to 130 s a test for (OFFROAD_ARM64_GL=1 runs them)"
fi
# qemu-user runs posix_spawn's vfork as a fork, so a program that cannot be
# started is not reported back to the parent (its child exits 127 instead);
# on an aarch64 machine glibc reports it as on x86-64.
exclude_reason="UrlOpenersTest.DesktopOpenerThatCannotStartItsProgramWritesOneError: qemu-user runs posix_spawn's"
exclude_reason+=" vfork as a fork, so the failed start of the program is not reported to the parent"
echo "skipped: $exclude_reason"
unreported='UrlOpenersTest\.DesktopOpenerThatCannotStartItsProgramWritesOneError$'
if [[ ${#exclude[@]} -gt 0 ]]; then exclude[1]="${exclude[1]}|$unreported"; else exclude=(-E "$unreported"); fi
# The harness's Python programs are started through the emulator too (CMake
# puts it before every program of the test), which cannot run the host's
# Python: they run after ctest on the host's Python, driving the aarch64 game
# through qemu-user by a wrapper (this machine starts no aarch64 program by
# itself).
harness='^harness\.(judges|monkey|crash|soak)$'
exclude[1]="${exclude[1]}|$harness"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure "${exclude[@]}" || status=$?
echo "== arm64: the harness on the host's Python, the game under qemu-user"
wrapper="$PWD/$build/offroad-qemu"
printf '#!/bin/sh\nexec qemu-aarch64 %s "$@"\n' "$PWD/$build/offroad" >"$wrapper"
chmod +x "$wrapper"
harness_runs=(
  "judges:python3 bench/common/harness_test.py"
  "monkey:python3 bench/monkey/monkey.py --binary $wrapper 4 1 --jobs 2 --max-commands 15 --shrink-budget 4 --out $build/tests/harness-monkey"
  "crash:python3 bench/crash/crash.py --binary $wrapper 6 --jobs 2 --out $build/tests/harness-crash"
  "soak:python3 bench/soak/soak.py --binary $wrapper --hours 0.5"
)
for run in "${harness_runs[@]}"; do
  name=${run%%:*}
  # shellcheck disable=SC2086  # the command's words
  if timeout 300 ${run#*:} >"$build/tests/harness-$name.log" 2>&1; then
    echo "harness.$name: passed"
  else
    echo "harness.$name: FAILED (its output: $build/tests/harness-$name.log)"
    tail -n 20 "$build/tests/harness-$name.log"
    status=1
  fi
done
# ctest names the skipped tests; their reasons are in its log.
log="$build/Testing/Temporary/LastTest.log"
if [[ -f $log ]] && grep -q '^\[  SKIPPED \]' "$log"; then
  echo "== arm64: why tests were skipped"
  awk '/^[0-9]+\/[0-9]+ Test: /{test=$3} /Skipped$/{getline why; if (!(test in seen)) print test ": " why; seen[test]=1}' \
    "$log" | sort | awk -F': ' '{reason[$2]=reason[$2] " " $1} END {for (r in reason) print r ":" reason[r]}'
fi
exit "$status"
