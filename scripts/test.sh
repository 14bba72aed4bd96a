#!/usr/bin/env bash
# What CI runs (.ci/run). Installs what is missing, then:
#   1. the format check of every C++ file (scripts/check-format.sh);
#   2. the Debug build in build/ with warnings as errors;
#   3. clang-tidy on the sources changed since main (scripts/tidy.sh);
#   4. the whole suite under ctest (offscreen, no display needed);
#   5. the suite again built with AddressSanitizer and UBSan in build-asan/
#      (skipped with ORVAN_SANITIZE=0).
# Each step prints its time; the whole run stays well under 30 minutes on
# two cores (see docs/architecture.md).
set -euo pipefail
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
export ORVAN_CMAKE_ARGS="-DORVAN_WERROR=ON ${ORVAN_CMAKE_ARGS:-}"
step build bash scripts/build.sh
step clang-tidy bash scripts/tidy.sh
export QT_QPA_PLATFORM=offscreen
step tests ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
if [ "${ORVAN_SANITIZE:-1}" != 0 ]; then
  step sanitizers bash scripts/test-sanitize.sh
fi
echo "== total: $SECONDS s"
