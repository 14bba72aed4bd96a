#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted by the repository's
# .clang-format; prints the files that are not and fails. With --fix it
# formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = --fix ] && mode=(-i)
git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc)" clang-format "${mode[@]}" --style=file
