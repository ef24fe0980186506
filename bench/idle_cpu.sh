#!/usr/bin/env bash
# The program's own processor time while it sits logged on with the Analysis tab shown and
# polls the simulated analyzer: Korrin and korrin-analyzer run under Xvfb (a real X server,
# so every repaint is drawn and sent), Korrin is logged on in read-only mode by clicking as a
# user does (xdotool), and its user + system time is read from /proc over each window.
# Goal: at most 1.5 % of one core over 60 s.
# The figure depends on what is drawn, so the script fixes it: the X server's platform (xcb)
# on a 1600x1000 screen of 24 bits, the Fusion style, no platform theme and no scaling,
# whatever the environment that starts it. Korrin counts as logged on once the mode question
# closed and the simulator answered a poll after that (it prints each reply it sends); a
# window in which it answered none fails, as the program then measured is not polling.
#
# usage: bench/idle_cpu.sh [--display N] [--port P] [--seconds S] [--runs R] [--settle S] [--bin DIR]
#   --display  the Xvfb display number to start (default 99; it must be free)
#   --port     the simulator's TCP port (default 5020)
#   --seconds  length of one measuring window (default 60)
#   --runs     windows measured one after another (default 3)
#   --settle   seconds of polling after the logon before the first window (default 10)
#   --bin      folder of Korrin and korrin-analyzer (default build/bin)
# Needs Xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."

display=99 port=5020 seconds=60 runs=3 settle=10 bin=build/bin
while (($#)); do
  case "$1" in
    --display) display=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
bin=$(cd "$bin" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion
unset QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
  QT_SCALE_FACTOR_ROUNDING_POLICY QT_FONT_DPI QT_USE_PHYSICAL_DPI
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
"$bin/korrin-analyzer" --tcp "$port" --print-replies >"$work/analyzer.log" 2>&1 &
pids+=($!)
replies() { grep -c '^reply ' "$work/analyzer.log" || true; }
# Settings and data folders of this run only, the link aimed at the simulator.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/korrin" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Comm]\nConnectType=3\nModbusNodeAddress=1\n[WinSock]\nAddress=127.0.0.1\nPort=%s\n' "$port" \
  >"$XDG_CONFIG_HOME/korrin/Desktop640IX.ini"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$bin/Korrin" >"$work/korrin.log" 2>&1 &
korrin=$!
pids+=($korrin)

# "Logon" is the first button of the first tool bar, under the menu bar; the mode question
# comes once the analyzer answered. "Read Only" is its left button. The window is looked up
# again for each click: the splash window shows first under the same name.
mode=""
for _ in $(seq 30); do
  sleep 1
  main=$(xdotool search --onlyvisible --name "Veltranix Analyzer" 2>/dev/null | tail -1 || true)
  [[ -n $main ]] || continue
  xdotool mousemove --window "$main" 29 36 click 1 2>/dev/null || continue
  for _ in $(seq 20); do
    mode=$(xdotool search --onlyvisible --name "Select Mode" 2>/dev/null | head -1 || true)
    [[ -n $mode ]] && break 2
    sleep 0.5
  done
done
[[ -n $mode ]] || { echo "the logon did not ask for the mode" >&2; exit 1; }
xdotool mousemove --window "$mode" 50 22 click 1

# Logged on: the mode question closed, then a poll answered (every 2 s once the logon ended).
answered="" polled=""
for _ in $(seq 100); do
  sleep 0.3
  if [[ -z $answered ]]; then
    [[ -n $(xdotool search --onlyvisible --name "Select Mode" 2>/dev/null || true) ]] || answered=$(replies)
  elif (( $(replies) > answered )); then
    polled=1
    break
  fi
done
[[ -n $answered ]] || { echo "the mode question did not close" >&2; exit 1; }
[[ -n $polled ]] || { echo "the simulator answered no poll after the logon" >&2; exit 1; }
sleep "$settle"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
echo "Korrin logged on, Analysis tab shown, polling; $runs windows of $seconds s (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for run in $(seq "$runs"); do
  kill -0 "$korrin" 2>/dev/null || { echo "Korrin ended" >&2; exit 1; }
  before=$(cpu "$korrin") first=$(replies)
  sleep "$seconds"
  after=$(cpu "$korrin") polls=$(( $(replies) - first ))
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" -v r="$run" -v n="$polls" \
    'BEGIN { printf "run %d: %.2f %% of one core (%d replies of the simulator)\n", r, 100 * t / hz / s, n }'
  # A poll every 2 s: a window of 4 s or more without a reply measured no polling program.
  (( polls > 0 || seconds < 4 )) || { echo "the simulator answered nothing in the window: Korrin does not poll" >&2; exit 1; }
done
