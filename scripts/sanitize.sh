#!/usr/bin/env bash
# Builds the tests a second time under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ and runs them all; a report from either fails the test that caused it.
# Needs what scripts/setup.sh --tests installs (run that first).
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_TESTS=ON -DKORRIN_BENCH=OFF \
      -DKORRIN_SANITIZE=ON
cmake --build build-sanitize --parallel "$(nproc)"
cd build-sanitize
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
