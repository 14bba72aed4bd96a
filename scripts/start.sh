#!/usr/bin/env bash
# Installs what is missing, builds the console and the reader simulator
# optimised (build-release/, without the tests and benchmarks) and starts the
# console. Arguments go to the console.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "start.sh: building the console and readersim into build-release/"
BUILD_DIR=build-release BUILD_TYPE=RelWithDebInfo TARGETS="orvanconsole readersim_app" \
  ORVAN_CMAKE_ARGS="-DORVAN_UNITY=ON ${ORVAN_CMAKE_ARGS:-} -DORVAN_TESTS=OFF -DORVAN_BENCH=OFF" bash scripts/build.sh
echo "start.sh: starting build-release/console/orvanconsole"
exec build-release/console/orvanconsole "$@"
