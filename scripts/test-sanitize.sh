#!/usr/bin/env bash
# Builds every target into build-asan/ with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (Debug: assertions on; line tables only) and runs
# the whole suite under them; the benchmarks are built, not run (their timing
# means nothing there). Any finding fails the run. scripts/test.sh builds and
# uses the same tree, with warnings as errors. Arguments after -- go to ctest.
# usage: [JOBS=n] scripts/test-sanitize.sh [-- ctest arguments, e.g. -R link]
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
case ${1:-} in
  -h | --help) usage ;;
  --) shift ;;
  '') ;;
  *) refuse "unknown argument: $1 (ctest arguments go after --)" ;;
esac
cd "$(dirname "$0")/.."
# shellcheck source=sanitizer/env.sh
source scripts/sanitizer/env.sh
export BUILD_DIR=build-asan BUILD_TYPE=Debug
export ORVAN_CMAKE_ARGS="$ORVAN_SANITIZER_CMAKE_ARGS ${ORVAN_CMAKE_ARGS:-}"
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 900 -LE bench "$@"
