#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first frame painted with the week calendar's cells,
# for the application and for the reference, a bare WebKitGTK web view showing a static copy of the same
# first screen (bench/startup_first_screen_*.html: markup and styles only), launched alternately in one
# run, for an empty store and for one with 100,000 entries. Also the memory of the application's process
# and of its web process once the first screen is shown. Both run in one session bus, as on a desktop.
# usage: bench/startup.sh BUILD_DIR [LAUNCHES]
#        bench/startup.sh BUILD_DIR --copy   writes the static copies anew from the running application,
#                                            and screenshots of both into BUILD_DIR/startup-screens
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/startup_common.sh
. "$here/startup_common.sh"
launches=${2:-10}

stores=(empty 100k)
declare -A entries=([empty]=0 [100k]=100000)
for store in "${stores[@]}"; do
  use_home "$store"
  "$build/bench/startup_fill" "${entries[$store]}"
done

if [ "$launches" = "--copy" ]; then
  mkdir -p "$build/startup-screens"
  for store in "${stores[@]}"; do
    use_home "$store"
    run "$build/startup-screens/app-$store.png" "$build/bench/startup_app" --copy "$here/startup_first_screen_$store.html" --hold
    run "$build/startup-screens/copy-$store.png" "$build/bench/startup_bare" "$here/startup_first_screen_$store.html" --hold
  done
  echo "copies written to $here; screenshots in $build/startup-screens"
  exit 0
fi

for store in "${stores[@]}"; do  # the first launches create the caches
  use_home "$store"
  measure "$build/bench/startup_app"
  measure "$build/bench/startup_bare" "$here/startup_first_screen_$store.html"
done
for _ in $(seq "$launches"); do
  for store in "${stores[@]}"; do
    use_home "$store"
    measure "$build/bench/startup_app"
    keep "app-$store"
    measure "$build/bench/startup_bare" "$here/startup_first_screen_$store.html"
    keep "copy-$store"
  done
done

echo "launches: $launches of each, alternating; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
print_times app-empty copy-empty app-100k copy-100k
echo "ratios of the medians:"
echo "  application / static copy, empty store: $(ratio "${med[app-empty]}" "${med[copy-empty]}")"
echo "  application / static copy, 100,000 entries: $(ratio "${med[app-100k]}" "${med[copy-100k]}")"
echo "  application, 100,000 entries / empty store: $(ratio "${med[app-100k]}" "${med[app-empty]}")"
print_memory app-empty app-100k copy-empty copy-100k
print_marks app-empty copy-empty app-100k copy-100k
for store in "${stores[@]}"; do
  use_home "$store"
  echo "$store store, $("$build/bench/startup_profile" 10)"
done
