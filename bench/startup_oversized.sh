#!/usr/bin/env bash
# Start-up with texts stored far beyond what anyone types: time from process start to the first frame painted
# with the week calendar's cells, for the store with 100 project names of 99,999 characters ("names") and the
# store with one invoice number of 10,000,000 characters ("number"), each against the same store with ordinary
# texts ("plain"), launched alternately in one run. Then where the core's share of each start goes.
# usage: bench/startup_oversized.sh BUILD_DIR [LAUNCHES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/startup_common.sh
. "$here/startup_common.sh"
launches=${2:-10}

stores=(plain names number)
for store in "${stores[@]}"; do
  use_home "$store"
  "$build/bench/startup_fill" --oversized "$store"
done
for store in "${stores[@]}"; do  # the first launches create the caches
  use_home "$store"
  measure "$build/bench/startup_app"
done
for _ in $(seq "$launches"); do
  for store in "${stores[@]}"; do
    use_home "$store"
    measure "$build/bench/startup_app"
    keep "app-$store"
  done
done

echo "launches: $launches of each, alternating; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
print_times app-plain app-names app-number
echo "ratios to the plain store (median, p95):"
for store in names number; do
  echo "  $store: $(ratio "${med[app-$store]}" "${med[app-plain]}"), $(ratio "$(times_of "app-$store" | p95)" "$(times_of app-plain | p95)")"
done
print_memory app-plain app-names app-number
print_marks app-plain app-names app-number
for store in "${stores[@]}"; do
  use_home "$store"
  echo "$store store, $("$build/bench/startup_profile" 10)"
done
