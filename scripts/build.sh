#!/usr/bin/env bash
# Configures and builds everything into build/ (Debug, with assertions), or
# into BUILD_DIR with BUILD_TYPE.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
