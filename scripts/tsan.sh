#!/usr/bin/env bash
# Builds the tests a third time under ThreadSanitizer in build-tsan/ and runs every test
# executable whole (all its cases in one process, so that what one case leaves running meets
# the next); an executable with a report fails. Suppressions, each with its reason, are in
# scripts/tsan.supp. Needs what scripts/setup.sh --tests installs (run that first). Not part
# of CI: a run takes several times as long as the plain one.
#
#   scripts/tsan.sh               every test executable
#   scripts/tsan.sh NAME...       only those (commands_tests, ...)
#
# JOBS executables run at once and JOBS compiler processes build them (default: the
# processor count). Each one's output is in build-tsan/tsan-logs/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=each.sh
source scripts/each.sh
jobs=${JOBS:-$(nproc)}
# die_after_fork=0: tests start child processes (the simulated analyzer, socat, python)
# from a process that has threads.
export TSAN_OPTIONS="second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/tsan.supp"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_TESTS=ON -DKORRIN_BENCH=OFF \
      -DKORRIN_TSAN=ON "${launcher[@]}"
cmake --build build-tsan --parallel "$jobs"

cd build-tsan
tests=("$@")
if (( ${#tests[@]} == 0 )); then
  for t in bin/*_tests; do
    tests+=("$(basename "$t")")
  done
fi
mkdir -p tsan-logs

# Runs one executable; a report makes it exit with 66 at its end.
run() {
  local name=$1 log=tsan-logs/$1.log status=0
  QT_QPA_PLATFORM=offscreen timeout 3600 "bin/$name" >"$log" 2>&1 || status=$?
  local reports
  reports=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
  if (( status == 0 && reports == 0 )); then
    echo "ok      $name"
  else
    echo "FAILED  $name: exit status $status, $reports reports (see build-tsan/$log)"
    grep -m 3 '^SUMMARY: ThreadSanitizer' "$log" | sed 's/^/        /' || true
    return 1
  fi
}

run_each "$jobs" run "${tests[@]}"
