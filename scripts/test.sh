#!/usr/bin/env bash
# Sets up (with the test packages), builds and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
