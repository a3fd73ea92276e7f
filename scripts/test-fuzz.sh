#!/usr/bin/env bash
# Runs every libFuzzer entry for a while (FUZZ_SECONDS, default 60 each); fails on any finding.
# Each entry runs on one core: with every entry built first, as many run side by side as there are
# cores, so the stage takes the entries' time divided by the cores.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${FUZZ_SECONDS:-60}
side_by_side=${BRASK_JOBS:-$(nproc)}
mkdir -p build-fuzz
bash scripts/fuzz.sh build || { echo "fuzzing: the entries could not be built" >&2; exit 1; }

run_entry() {  # TARGET: runs it, prints one line; status 0, or what fuzz.sh said
  local target=$1 start log status=0
  start=$(date +%s)
  log=build-fuzz/$target.log
  BRASK_FUZZ_BUILT=1 bash scripts/fuzz.sh "$target" "$seconds" >"$log" 2>&1 || status=$?
  if [ "$status" = 0 ]; then
    echo "fuzzing: $target $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in $(( $(date +%s) - start )) s"
  fi
  return "$status"
}

report_failure() {  # TARGET STATUS
  tail -n 60 "build-fuzz/$1.log"
  if [ "$2" = 3 ]; then
    echo "fuzzing: $1 could not be built (log: build-fuzz/$1.log)" >&2
  else
    echo "fuzzing: $1 found a fault (log: build-fuzz/$1.log)" >&2
  fi
}

mapfile -t entries < <(bash scripts/fuzz.sh list)
for ((first = 0; first < ${#entries[@]}; first += side_by_side)); do
  pids=() names=()
  for ((i = first; i < first + side_by_side && i < ${#entries[@]}; i++)); do
    run_entry "${entries[i]}" &
    pids+=($!) names+=("${entries[i]}")
  done
  failed=0
  for i in "${!pids[@]}"; do
    status=0
    wait "${pids[i]}" || status=$?
    if [ "$status" != 0 ]; then report_failure "${names[i]}" "$status"; failed=1; fi
  done
  [ "$failed" = 0 ] || exit 1
done
