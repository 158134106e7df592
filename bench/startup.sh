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
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec dbus-run-session -- "$0" "$@"; fi
build=$(cd "${1:?build folder}" && pwd)
launches=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
running=""  # the one program this script is waiting for, if any
exec 3< <(exec Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp 4>&1 2>/dev/null)
xvfb=$!  # the server itself: the substitution execs it
read -r display <&3
cleanup() {
  if [ -n "$running" ]; then kill "$running" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

# Each store has a home of its own; the application finds its store through the XDG folders.
use_home() {
  export HOME="$work/$1" XDG_DATA_HOME="$work/$1/.local/share" XDG_STATE_HOME="$work/$1/.local/state" \
    XDG_CACHE_HOME="$work/$1/.cache" XDG_CONFIG_HOME="$work/$1/.config"
  mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
}

# Runs one program to its end, its report left in $work/last; with a screenshot file, takes it once shown.
# Never inside $(...): the exit trap must know the program's id.
run() {
  local shot=$1
  shift
  "$@" >"$work/last" 2>"$work/err" &
  running=$!
  if [ -n "$shot" ]; then
    until grep -q '^shown-at-ns' "$work/last" || ! kill -0 "$running" 2>/dev/null; do sleep 0.1; done
    sleep 4  # under load the window shows the painted frame late
    import -window root "$shot"
  fi
  if ! wait "$running"; then running=""; cat "$work/err" >&2; echo "$* failed" >&2; exit 1; fi
  running=""
}

# Sets ms to the milliseconds from the start to the painted first screen.
measure() {
  local start
  start=$(date +%s%N)
  run "" "$@"
  ms=$(( ($(sed -n 's/^shown-at-ns //p' "$work/last") - start) / 1000000 ))
}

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

# Nearest rank, as bench::median and bench::percentile95 take them.
median() { sort -n | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}'; }
p95() { sort -n | awk '{a[NR]=$1} END {r=int((NR*95+99)/100); print a[r]}'; }
memory() { sed -n "s/^memory $1 rss-kb \([0-9]*\) pss-kb \([0-9]*\)/\1 \2/p" "$work/last"; }
mark() { sed -n "s/^page $1 //p" "$work/last"; }
# The page's marks of the last launch, and the time from the launch to its navigation start (the painted
# moment less the page's own time to it).
keep_marks() {
  for name in domReadyMs cellsMs paintedMs; do marks[$1-$name]+="$(mark "$name") "; done
  marks[$1-navigationMs]+="$(awk -v ms="$ms" -v painted="$(mark paintedMs)" 'BEGIN { printf "%d", ms - painted }') "
}

declare -A times
declare -A marks
declare -A mem
for store in "${stores[@]}"; do  # the first launches create the caches
  use_home "$store"
  measure "$build/bench/startup_app"
  measure "$build/bench/startup_bare" "$here/startup_first_screen_$store.html"
done
for _ in $(seq "$launches"); do
  for store in "${stores[@]}"; do
    use_home "$store"
    measure "$build/bench/startup_app"
    times[app-$store]+="$ms "
    keep_marks "app-$store"
    for process in app web; do mem[app-$store-$process]+="$(memory "$process")"$'\n'; done
    measure "$build/bench/startup_bare" "$here/startup_first_screen_$store.html"
    times[copy-$store]+="$ms "
    keep_marks "copy-$store"
    for process in app web; do mem[copy-$store-$process]+="$(memory "$process")"$'\n'; done
  done
done

declare -A med
echo "launches: $launches of each, alternating; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "start to the first frame painted with the week's cells, ms:"
for key in app-empty copy-empty app-100k copy-100k; do
  med[$key]=$(tr ' ' '\n' <<<"${times[$key]}" | grep . | median)
  printf '  %-10s median %5s  p95 %5s   (%s)\n' "$key" "${med[$key]}" \
    "$(tr ' ' '\n' <<<"${times[$key]}" | grep . | p95)" "${times[$key]% }"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratios of the medians:"
echo "  application / static copy, empty store: $(ratio "${med[app-empty]}" "${med[copy-empty]}")"
echo "  application / static copy, 100,000 entries: $(ratio "${med[app-100k]}" "${med[copy-100k]}")"
echo "  application, 100,000 entries / empty store: $(ratio "${med[app-100k]}" "${med[app-empty]}")"
echo "memory once shown, MB (median, p95 of RSS; median, p95 of PSS):"
for key in app-empty app-100k copy-empty copy-100k; do
  for process in app web; do
    samples=${mem[$key-$process]}
    printf '  %-10s %-4s RSS %6.1f %6.1f   PSS %6.1f %6.1f\n' "$key" "$process" \
      "$(awk 'NF {print $1/1024}' <<<"$samples" | grep . | median)" "$(awk 'NF {print $1/1024}' <<<"$samples" | grep . | p95)" \
      "$(awk 'NF {print $2/1024}' <<<"$samples" | grep . | median)" "$(awk 'NF {print $2/1024}' <<<"$samples" | grep . | p95)"
  done
done
echo "ms (median): the launch to the page's navigation start; then from that start: document parsed, cells in the document, painted:"
for key in app-empty copy-empty app-100k copy-100k; do
  printf '  %-10s' "$key"
  for name in navigationMs domReadyMs cellsMs paintedMs; do
    printf ' %7s' "$(tr ' ' '\n' <<<"${marks[$key-$name]}" | grep . | median)"
  done
  echo
done
for store in "${stores[@]}"; do
  use_home "$store"
  echo "$store store, $("$build/bench/startup_profile" 10)"
done
