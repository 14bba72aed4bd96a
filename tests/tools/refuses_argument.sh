#!/usr/bin/env bash
# refuses_argument.sh TOOL ARG...: TOOL, run in an empty folder with ARG...,
# exits non-zero, prints its usage and leaves the folder empty.
set -u
tool=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
"$tool" "$@" >out.txt 2>err.txt </dev/null
code=$?
fail=0
if [ "$code" -eq 0 ]; then
  echo "exit status 0" >&2
  fail=1
fi
if ! grep -qi 'usage:' err.txt; then
  echo "no usage on standard error:" >&2
  cat err.txt >&2
  fail=1
fi
left=$(ls -A | grep -v -x -e out.txt -e err.txt)
if [ -n "$left" ]; then
  echo "left behind: $left" >&2
  fail=1
fi
exit "$fail"
