#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang 16 under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh --seeds   (or 0)  runs every target once over its seed corpus in
#                                     fuzz/corpus/<reader>/: the regression run (seconds)
#   scripts/fuzz.sh SECONDS           fuzzes every target for SECONDS and prints the inputs
#                                     each ran and how many a second (of the clock and of
#                                     processor time); new inputs go to
#                                     build-fuzz/corpus/<reader>/, a failing input and its
#                                     report to build-fuzz/findings/<reader>/
#   scripts/fuzz.sh SECONDS READER... only those targets (eventmemory, configfile, ...)
#
# FUZZ_JOBS targets run at once (default 3); JOBS compiler processes build them (default
# the processor count). Needs what scripts/setup.sh --fuzz installs. Exits non-zero when
# a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=each.sh
source scripts/each.sh

seconds=${1:-}
if [[ $seconds == --seeds ]]; then
  seconds=0
fi
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [READER...] | --seeds" >&2
  exit 2
fi

shift
readers=("$@")
if (( ${#readers[@]} == 0 )); then
  for dir in fuzz/corpus/*/; do
    readers+=("$(basename "$dir")")
  done
fi
for r in "${readers[@]}"; do
  [[ -d fuzz/corpus/$r ]] || { echo "no fuzz target reads \"$r\"" >&2; exit 2; }
done

# The longest input each target is given: about twice its largest seed, and room for the
# sizes a reader must refuse.
max_len() {
  case "$1" in
    archivefile | gridfile | addressbook) echo 65536 ;;
    configfile) echo 16384 ;;
    eventmemory | logmemory) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORRIN_FUZZ=ON -DKORRIN_SANITIZE=ON -DKORRIN_TESTS=OFF -DKORRIN_BENCH=OFF "${launcher[@]}"
fi
targets=()
for r in "${readers[@]}"; do
  targets+=("fuzz_$r")
done
cmake --build build-fuzz --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}" Lintrel

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
# Reports name functions and lines when a symbolizer is installed (llvm-16 or llvm).
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[[ -n $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer

# Runs one target; its output goes to build-fuzz/findings/<reader>/log. Paths are absolute:
# a target may change its working folder as the program does.
run() {
  local reader=$1 findings=$root/build-fuzz/findings/$1 status=0
  mkdir -p "$findings"
  local common=(-max_len="$(max_len "$reader")" -rss_limit_mb=2048 -timeout=10 -malloc_limit_mb=1024
                -artifact_prefix="$findings/")
  if (( seconds == 0 )); then
    # Each seed once, as a file of its own: the run stops at the first failing one.
    "$root"/build-fuzz/bin/fuzz_"$reader" "${common[@]}" "$root"/fuzz/corpus/"$reader"/* >"$findings/log" 2>&1 || status=$?
  else
    mkdir -p build-fuzz/corpus/"$reader"
    # The processor time it used as well: on a busy machine the inputs a second of the clock
    # say more about the machine than about the target.
    local TIMEFORMAT='%U %S'
    { time "$root"/build-fuzz/bin/fuzz_"$reader" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "$root"/build-fuzz/corpus/"$reader" "$root"/fuzz/corpus/"$reader" >"$findings/log" 2>&1 || status=$?; } 2>"$findings/cpu"
  fi
  # libFuzzer stops looking for leaks when too many inputs keep more memory than they free:
  # a target must free what a run allocates, so that counts as a failure.
  if (( status == 0 )) && grep -q 'disabled leak detection' "$findings/log"; then
    echo "FAILED  $reader: libFuzzer switched leak detection off (an input keeps memory; see $findings/log)"
    return 1
  fi
  if (( status == 0 )); then
    if (( seconds == 0 )); then
      echo "ok      $reader"
    else
      local runs rate cpu
      runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$findings/log")
      rate=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$findings/log")
      cpu=$(awk -v runs="$runs" '{ t = $1 + $2; if (t > 0) printf "%d", runs / t }' "$findings/cpu")
      printf 'ok      %-12s %9s inputs, %6s per second, %6s per processor second\n' "$reader" "$runs" "$rate" "$cpu"
    fi
  else
    echo "FAILED  $reader (see $findings/log)"
    tail -n 30 "$findings/log" | sed 's/^/        /'
  fi
  return "$status"
}

run_each "${FUZZ_JOBS:-3}" run "${readers[@]}"
