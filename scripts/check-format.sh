#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted by the repository's
# .clang-format; prints the files that are not and fails. With --fix it
# formats them in place instead.
# usage: scripts/check-format.sh [--fix]
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
mode=(--dry-run --Werror)
case ${1:-} in
  -h | --help) usage ;;
  --fix) mode=(-i); shift ;;
esac
[ $# -eq 0 ] || refuse "unknown argument: $1"
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc)" clang-format "${mode[@]}" --style=file
