#!/usr/bin/env bash
# Installs what is missing of the Debian packages the build needs (with --tests also the
# ones the tests need, with --fuzz the clang compiler and sanitizer runtimes that
# scripts/fuzz.sh builds with), then configures and builds into ./build.
# usage: scripts/setup.sh [--tests] [--fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."

# Named one by one and installed without recommendations, so a minimal Debian 12 gets
# exactly these: Qt Charts needs the Qt OpenGL development package (only recommended by
# Debian), the services database (netbase) resolves the default port "telnet", and the xcb
# platform plugin shows the window on an X desktop.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev
          libqt6opengl6-dev qt6-serialport-dev qt6-qpa-plugins libtomcrypt-dev libsecret-1-dev
          libxml2-dev fonts-dejavu-core netbase)
tests=OFF
fuzz=0
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    --fuzz) fuzz=1 ;;
    *) echo "usage: scripts/setup.sh [--tests] [--fuzz]" >&2; exit 2 ;;
  esac
done
if [[ $tests == ON ]]; then
  # xmllint and python3 are the tests' independent readers of the files we write;
  # locales lets a test make a comma-decimal locale; dbus-daemon runs a private bus on which
  # a test announces the system's suspend; xdotool logs bench/idle_cpu.sh on.
  packages+=(googletest libgtest-dev libbenchmark-dev socat microsocks dante-server xvfb xauth
             libxml2-utils python3 locales dbus-daemon xdotool)
fi
if (( fuzz )); then
  # Debian's clang 16 compiles the project (clang 14 does not); libFuzzer and the
  # sanitizer runtimes come with its runtime package.
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_TESTS=$tests -DKORRIN_BENCH=$tests
cmake --build build --parallel "$(nproc)"
