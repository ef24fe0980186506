#!/usr/bin/env bash
# CI's smoke run of the benchmarks: every benchmark program in build/bin runs each of its
# benchmarks once, small and untimed (KORRIN_BENCH_SMOKE: the sizes of bench/benchmain.h),
# so that one that errors, skips or checks a wrong result fails CI; nothing it prints is a
# measurement. A program fails when a benchmark reported an error, when none ran, when it
# crashed or when it took longer than two minutes. Then bench/idle_cpu.sh once with a short
# window and no settling: Korrin under Xvfb logged on to the simulated analyzer by clicks (it
# fails unless the mode question closed and the simulator answered a poll after it). Needs a
# build with the benchmarks (scripts/setup.sh --tests), Xvfb and xdotool.
#
# usage: scripts/bench-smoke.sh [--display N] [--port P]
#   --display, --port  the Xvfb display and the simulator's port of bench/idle_cpu.sh (its
#                      defaults when not given; both must be free)
set -euo pipefail
cd "$(dirname "$0")/.."

idle=()
while (($#)); do
  case "$1" in
    --display|--port) idle+=("$1" "$2"); shift 2 ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
done

shopt -s nullglob
programs=(build/bin/bench_*)
(( ${#programs[@]} )) || { echo "no benchmark programs in build/bin (configure with -DKORRIN_BENCH=ON)" >&2; exit 1; }

export KORRIN_BENCH_SMOKE=1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
run() {
  local name=$1 status=0 start=$SECONDS
  shift
  timeout 120 "$@" >"$log" 2>&1 || status=$?
  if (( status == 0 )); then
    echo "ok      $name ($((SECONDS - start)) s)"
  else
    echo "FAILED  $name: exit status $status"
    sed 's/^/        /' "$log"
    failed=1
  fi
}
# --benchmark_min_time: the benchmarks without a fixed iteration count stop after one.
for program in "${programs[@]}"; do
  run "$(basename "$program")" "$program" --benchmark_min_time=0.000001
done
run "idle_cpu.sh" bench/idle_cpu.sh --seconds 1 --runs 1 --settle 0 "${idle[@]}"
exit "$failed"
