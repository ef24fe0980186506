# Sourced by the scripts that run many programs at once (fuzz.sh, tsan.sh).
#
#   run_each JOBS FUNCTION ITEM...   runs FUNCTION ITEM for every item in the background,
#                                    JOBS at a time; fails when any of them failed.
run_each() {
  local jobs=$1 fn=$2 failed=0 item pid
  local -a pids=()
  shift 2
  for item in "$@"; do
    # A free place: "wait -n" only makes room. Its status is no guide, as it can also answer
    # 127 for a job that ended before it was called; each job's own status is taken below.
    while (( $(jobs -rp | wc -l) >= jobs )); do
      wait -n || true
    done
    "$fn" "$item" &
    pids+=("$!")
  done
  # The shell keeps the status of a job already collected, so each pid answers its own.
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  return "$failed"
}
