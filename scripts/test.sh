#!/usr/bin/env bash
# What CI runs (.ci/run). Installs what is missing, then:
#   1. the format check of every C++ file (scripts/check-format.sh);
#   2. one Debug build with warnings as errors, every target built with
#      AddressSanitizer and UBSan, in build-asan/ (scripts/test-sanitize.sh
#      uses the same tree);
#   3. clang-tidy on the sources changed since main (scripts/tidy.sh);
#   4. the whole suite under ctest (offscreen, no display needed), under the
#      sanitizers; the benchmarks are built, not run.
# ORVAN_SANITIZE=0 builds build/ without the sanitizers instead and runs the
# suite there, benchmarks included, once each, briefly. JOBS sets the parallel
# build jobs (default: every core); the tests run twice as many.
# Each step prints its time. A cold run (fresh clone, pinned to two cores, no
# compiler cache, packages installed) took 584 s with those cores to itself
# and 2,260 s beside a busy loop on each (the README gives the steps);
# installing the packages comes on top.
# usage: [ORVAN_SANITIZE=0] [JOBS=n] scripts/test.sh
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
no_arguments "$@"
cd "$(dirname "$0")/.."
step() {
  local name=$1
  shift
  local t0=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - t0)) s"
}
bash scripts/deps.sh
step format bash scripts/check-format.sh
args="-DORVAN_WERROR=ON -DORVAN_UNITY=ON"
# Soak runs (label "soak") are run by hand.
skip=(-LE soak)
timeout=600
if [ "${ORVAN_SANITIZE:-1}" != 0 ]; then
  # shellcheck source=sanitizer/env.sh
  source scripts/sanitizer/env.sh
  export BUILD_DIR=build-asan BUILD_TYPE=Debug
  args="$args $ORVAN_SANITIZER_CMAKE_ARGS"
  skip=(-LE 'bench|soak')
  timeout=900
else
  export BUILD_DIR=build
  args="$args -DORVAN_SANITIZE=OFF"
fi
export ORVAN_CMAKE_ARGS="$args ${ORVAN_CMAKE_ARGS:-}"
step build bash scripts/build.sh
step clang-tidy bash scripts/tidy.sh
export QT_QPA_PLATFORM=offscreen
# Two tests a core: most of a test's time is waiting (frame pauses, replies,
# time-outs), not computing.
step tests ctest --test-dir "$BUILD_DIR" --output-on-failure -j$((2 * ${JOBS:-$(nproc)})) --timeout "$timeout" "${skip[@]}"
echo "== total: $SECONDS s"
