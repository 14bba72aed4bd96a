#!/usr/bin/env bash
# filtered_figures.sh DIR: each bench program of DIR, run with a
# --benchmark_filter that leaves out runs its figures are made of, prints the
# figures it could make and says each one it skipped; it exits 0 unless a run
# failed, which it says too.
set -u
dir=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail=0
# program, Qt platform, filter, exit status, figures skipped, figures printed
while read -r program platform filter status skipped printed; do
  [ -n "$program" ] || continue
  QT_QPA_PLATFORM=$platform "$dir/$program" --benchmark_min_time=0.001 --benchmark_color=false \
    "--benchmark_filter=$filter" >"$out" 2>&1 </dev/null
  code=$?
  why=
  [ "$code" -eq "$status" ] || why="exit status $code, not $status"
  # The lines may follow the table's colour codes.
  have=$(grep -c 'SKIPPED|' "$out")
  [ "$have" -eq "$skipped" ] || why="$why; $have figures said skipped, not $skipped"
  have=$(grep -c 'FIGURE|' "$out")
  [ "$have" -eq "$printed" ] || why="$why; $have figures printed, not $printed"
  if [ "$status" -ne 0 ] && ! grep -q 'SKIPPED|.*failed: ' "$out"; then
    why="$why; the failed run not said"
  fi
  if [ -n "$why" ]; then
    echo "FAIL: $program ($platform) --benchmark_filter=$filter -> ${why#; }" >&2
    tail -n 20 "$out" | sed 's/^/  /' >&2
    fail=1
  fi
done <<'TABLE'
bench_codec offscreen NOMATCH 0 2 0
bench_codec offscreen Copy 0 2 0
bench_codec offscreen ^BM_Codec$|Copy 0 1 1
bench_receive offscreen NOMATCH 0 4 0
bench_receive offscreen Copy 0 4 0
bench_receive offscreen BM_Receive/64/1$ 0 4 0
bench_receive offscreen /64 0 2 2
bench_markup offscreen NOMATCH 0 1 0
bench_markup offscreen Copy 0 1 0
bench_markup offscreen /10000$ 0 1 0
bench_firmware offscreen NOMATCH 0 1 0
bench_roundtrip offscreen NOMATCH 0 1 0
bench_window offscreen NOMATCH 0 6 0
bench_window offscreen BM_SaveLog 0 5 1
bench_window minimal BM_TimingViews/10000/0/1$ 1 6 0
TABLE
exit "$fail"
