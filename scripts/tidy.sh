#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: bugprone and performance checks, warnings as
# errors) on the C++ sources changed since the merge-base with main (on a
# checkout without main: those of the last commit), or on every source with
# ORVAN_TIDY_ALL=1. Needs a configured build/ for
# compile_commands.json; runs the files side by side.
# usage: [BUILD_DIR=dir] [ORVAN_TIDY_ALL=1] [ORVAN_TIDY_BASE=branch] scripts/tidy.sh
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
no_arguments "$@"
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
base="${ORVAN_TIDY_BASE:-main}"
# A checkout without a main branch checks what its last commit changed.
git rev-parse -q --verify "$base" >/dev/null || base=HEAD^
if [ "${ORVAN_TIDY_ALL:-0}" = 1 ] || ! git rev-parse -q --verify "$base" >/dev/null; then
  mapfile -t files < <(git ls-files '*.cpp')
else
  mb=$(git merge-base HEAD "$base")
  # Committed and uncommitted changes alike; a changed header brings no file
  # of its own, the sources that include it are checked when they change.
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$mb" -- '*.cpp'
                         git ls-files --others --exclude-standard -- '*.cpp'; } | sort -u)
fi
# A unity build (ORVAN_UNITY) lists its batches, not their sources: each
# source gets its batch's command. Without the GCC-only warning option and
# the precompiled header.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
awk '
  /^  "directory": / { dir = $0 }
  /^  "command": / {
    cmd = $0; sub(/ -Wno-subobject-linkage/, "", cmd)
    # The tests precompiled header is for the compiler, not for clang-tidy.
    sub(/ -Winvalid-pch/, "", cmd)
    sub(/ -Xclang -include-pch -Xclang [^ ]+ -Xclang -include -Xclang [^ ]+/, "", cmd)
  }
  /^  "file": / {
    f = $0; sub(/^  "file": "/, "", f); sub(/"$/, "", f)
    n = 0
    if (f ~ /\/Unity\/unity_[0-9]+_cxx\.cxx$/) {
      while ((getline line < f) > 0)
        if (line ~ /^#include "/) { sub(/^#include "/, "", line); sub(/"$/, "", line); srcs[++n] = line }
      close(f)
    } else srcs[++n] = f
    for (k = 1; k <= n; k++) {
      c = cmd; i = index(c, f)
      if (i) c = substr(c, 1, i - 1) srcs[k] substr(c, i + length(f))
      printf "%s{\n%s\n%s\n  \"file\": \"%s\"\n}", sep, dir, c, srcs[k]
      sep = ",\n"
    }
  }
  BEGIN { print "[" } END { print "\n]" }' "$build/compile_commands.json" >"$db/compile_commands.json"
# Only what the build compiles (fuzz targets need clang's libFuzzer build).
mapfile -t files < <(for f in "${files[@]}"; do
  grep -q "\"file\": \"$PWD/$f\"" "$db/compile_commands.json" && echo "$f"; done || true)
if [ "${#files[@]}" = 0 ]; then
  echo "clang-tidy: no changed source"
  exit 0
fi
echo "clang-tidy: ${#files[@]} files"
out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${JOBS:-$(nproc)}" clang-tidy -p "$db" --quiet 2>&1 |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' || true)
[ -n "$out" ] && echo "$out"
if grep -q -E ': (error|warning):' <<<"$out"; then
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: clean"
