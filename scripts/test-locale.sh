#!/usr/bin/env bash
# Runs every test again in the build that scripts/test.sh left, on a desktop of another
# region: de_DE (a comma as decimal point, dates day first) unless others are named. Each
# locale is compiled with localedef into a temporary folder named by LOCPATH, the way
# tests/support/commalocale makes its own, so nothing is installed and nothing is rebuilt.
# usage: scripts/test-locale.sh [language_TERRITORY ...]      e.g. scripts/test-locale.sh de_DE fr_FR
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/CTestTestfile.cmake ]]; then
  echo "No tests built in ./build: run scripts/test.sh first." >&2
  exit 2
fi
regions=("$@")
(( ${#regions[@]} )) || regions=(de_DE)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for region in "${regions[@]}"; do
  # A path with a slash: localedef writes the locale there, never into the system's archive.
  localedef -i "$region" -f UTF-8 "$folder/$region.UTF-8"
done
cd build
for region in "${regions[@]}"; do
  echo "Every test under $region.UTF-8"
  LOCPATH="$folder" LANG="$region.UTF-8" LC_ALL="$region.UTF-8" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300
done
