#!/usr/bin/env bash
# Configures and builds everything into build/ (Debug, with assertions), or
# into BUILD_DIR with BUILD_TYPE; ORVAN_CMAKE_ARGS adds CMake options and
# TARGETS names the targets to build (default: all); JOBS the parallel jobs
# (default: every core).
# usage: [BUILD_DIR=dir] [BUILD_TYPE=type] [TARGETS="a b"] [JOBS=n] scripts/build.sh
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
no_arguments "$@"
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# ORVAN_CMAKE_ARGS: more options (the CI build adds -DORVAN_WERROR=ON and the
# sanitizers); JOBS: parallel jobs (default: every core).
# A tree configured with another compiler starts afresh: CMake would drop
# every other option given with the new compiler.
want=$(sed -n 's/.*-DCMAKE_CXX_COMPILER=\([^ ]*\).*/\1/p' <<<"${ORVAN_CMAKE_ARGS:-}")
if [ -n "$want" ] && [ -f "$dir/CMakeCache.txt" ]; then
  have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
  if [ "$(readlink -f "$(command -v "$want")")" != "$(readlink -f "$(command -v "$have")")" ]; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
fi
# shellcheck disable=SC2086
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" "${launcher[@]}" ${ORVAN_CMAKE_ARGS:-} >/dev/null
# shellcheck disable=SC2086
cmake --build "$dir" -j"${JOBS:-$(nproc)}" ${TARGETS:+--target $TARGETS}
