#!/usr/bin/env bash
# Installs what is missing, builds the console optimised (build-release/) and
# starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR=build-release BUILD_TYPE=RelWithDebInfo bash scripts/build.sh
exec build-release/console/orvanconsole "$@"
