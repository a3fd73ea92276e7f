#!/usr/bin/env bash
# Runs every libFuzzer entry for a while (FUZZ_SECONDS, default 60 each); fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${FUZZ_SECONDS:-60}
for target in $(bash scripts/fuzz.sh list); do
  start=$(date +%s)
  log=build-fuzz/$target.log
  mkdir -p build-fuzz
  status=0
  bash scripts/fuzz.sh "$target" "$seconds" >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 60 "$log"
    if [ "$status" = 3 ]; then
      echo "fuzzing: $target could not be built (log: $log)" >&2
    else
      echo "fuzzing: $target found a fault (log: $log)" >&2
    fi
    exit 1
  fi
  echo "fuzzing: $target $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in $(( $(date +%s) - start )) s"
done
