#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (no display needed):
# first the Debug build in build/, then the same suite under the sanitizers
# in build-asan/ (skipped with ORVAN_SANITIZE=0).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
if [ "${ORVAN_SANITIZE:-1}" != 0 ]; then
  bash scripts/test-sanitize.sh
fi
