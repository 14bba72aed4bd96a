#!/usr/bin/env bash
# scripts_usage.sh ROOT: every script of ROOT/scripts and ROOT/bench/run
# answers --help with its usage on standard output (exit 0), and refuses an
# unknown option, an option without its value and a surplus argument with its
# usage on standard error (exit non-zero). Each runs from a copy of the two
# folders, so that one that fails to refuse runs against nothing.
set -u
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$root/scripts" "$root/bench" "$dir/"
cd "$dir" || exit 1
fail=0
# check SCRIPT WANT ARG...: WANT is "help" (exit 0, usage on stdout) or
# "refuse" (exit non-zero, usage on stderr, nothing on stdout).
check() {
  local script=$1 want=$2
  shift 2
  timeout 120 bash "$script" "$@" >out.txt 2>err.txt </dev/null
  local code=$? why=
  if [ "$want" = help ]; then
    [ "$code" -eq 0 ] || why="exit status $code"
    grep -q '^usage: ' out.txt || why="$why; no usage on standard output"
    [ -s err.txt ] && why="$why; standard error not empty"
    grep -q '^set -' out.txt && why="$why; code in the usage"
  else
    [ "$code" -ne 0 ] && [ "$code" -ne 124 ] || why="exit status $code"
    grep -q '^usage: ' err.txt || why="$why; no usage on standard error"
    grep -q 'unbound variable' err.txt && why="$why; the shell's own error"
    [ -s out.txt ] && why="$why; standard output not empty"
  fi
  if [ -n "$why" ]; then
    echo "FAIL: $script $* -> ${why#; }" >&2
    sed 's/^/  stdout: /' out.txt >&2
    sed 's/^/  stderr: /' err.txt >&2
    fail=1
  fi
  rm -f out.txt err.txt
}
scripts=(bench/run)
for f in scripts/*; do
  [ -f "$f" ] && [ -x "$f" ] && scripts+=("$f")
done
for s in "${scripts[@]}"; do
  check "$s" help --help
  check "$s" help -h
  check "$s" refuse --no-such-option
done
# Options without their value, surplus arguments, bad values.
while read -r s args; do
  # shellcheck disable=SC2086
  check "$s" refuse $args
done <<'TABLE'
scripts/test-under-load --loops
scripts/test-under-load --runs
scripts/test-under-load --cpus
scripts/test-under-load --build-dir
scripts/test-under-load --loops many
scripts/test-under-load --runs 0
scripts/netns-run --addr
scripts/netns-run --veth
scripts/netns-run
scripts/private-tmp
scripts/small-fs-run
scripts/idle-cpu console 20 surplus
scripts/idle-cpu console twenty
scripts/start.sh one two
scripts/check-format.sh --fix surplus
scripts/build.sh surplus
scripts/deps.sh surplus
scripts/tidy.sh surplus
scripts/test.sh surplus
scripts/test-sanitize.sh surplus
bench/run surplus
bench/run --benchmark_min_time
bench/run --benchmark_min_time=soon
bench/run --benchmark_min_time=2s
bench/run --benchmark_repetitions=2.5
bench/run --benchmark_format=xml
bench/run --benchmark_filter
bench/run --benchmark_foo=1
bench/run --benchmark_counters_tabular --benchmark_foo
TABLE
# Flags bench/run takes: it goes on to its build (which, in the copy, has
# nothing to build).
while read -r args; do
  # shellcheck disable=SC2086
  timeout 120 bash bench/run $args >out.txt 2>err.txt </dev/null
  if ! grep -q '^bench/run: building' out.txt || grep -q '^usage: ' err.txt; then
    echo "FAIL: bench/run $args -> refused" >&2
    sed 's/^/  stderr: /' err.txt >&2
    fail=1
  fi
  rm -rf out.txt err.txt build-bench
done <<'TABLE'
--benchmark_min_time=2
--benchmark_min_time=0.001 --benchmark_repetitions=3 --benchmark_counters_tabular
--benchmark_filter=BM_Timing.* --benchmark_format=json --benchmark_time_unit=ms
--benchmark_display_aggregates_only=true --benchmark_context=host=a,run=2 --benchmark_filter=
TABLE
exit "$fail"
