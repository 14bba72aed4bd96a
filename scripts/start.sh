#!/usr/bin/env bash
# Installs what is missing, builds the console and the reader simulator
# optimised (build-release/, without the tests and benchmarks) and starts the
# console. Its argument goes to the console (at most one word: CLIENT, TECH,
# DUNVEL or the name of a presets INI file; after -- even one that begins
# with -). While a console already runs, the new one brings it to the front
# and ends at once.
# usage: scripts/start.sh [word]
#        scripts/start.sh -- word
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
case ${1:-} in
  -h | --help) usage ;;
  --) shift ;;
  -*) refuse "unknown option: $1" ;;
esac
[ $# -le 1 ] || refuse "the console takes at most one word"
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "start.sh: building the console and readersim into build-release/"
BUILD_DIR=build-release BUILD_TYPE=RelWithDebInfo TARGETS="orvanconsole readersim_app" \
  ORVAN_CMAKE_ARGS="-DORVAN_UNITY=ON ${ORVAN_CMAKE_ARGS:-} -DORVAN_TESTS=OFF -DORVAN_BENCH=OFF" bash scripts/build.sh
echo "start.sh: starting build-release/console/orvanconsole"
exec build-release/console/orvanconsole "$@"
