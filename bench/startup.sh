#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first painted frame of the page, for the
# application and for a bare WebKitGTK window with a blank page, launched alternately in one run.
# Both run in one session bus, as on a desktop.
# usage: bench/startup.sh BUILD_DIR [LAUNCHES]
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec dbus-run-session -- "$0" "$@"; fi
build=${1:?build folder}
launches=${2:-10}
home=$(mktemp -d)
mkdir -p "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/.config"
exec 3< <(exec Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp 4>&1 2>/dev/null)
xvfb=$!  # the server itself: the substitution execs it
read -r display <&3
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$home"' EXIT
export DISPLAY=":$display" HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

measure() {
  local start shown
  start=$(date +%s%N)
  shown=$("$1" 2>/dev/null | sed -n 's/^shown-at-ns //p')
  echo $(( (shown - start) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

measure "$build/bench/startup_app" >/dev/null  # the first launch creates the store and caches
app=() bare=()
for _ in $(seq "$launches"); do
  app+=("$(measure "$build/bench/startup_app")")
  bare+=("$(measure "$build/bench/startup_bare")")
done
app_median=$(printf '%s\n' "${app[@]}" | median)
bare_median=$(printf '%s\n' "${bare[@]}" | median)
echo "launches: $launches"
echo "application ms: ${app[*]} (median $app_median)"
echo "bare window ms: ${bare[*]} (median $bare_median)"
awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "ratio application / bare window: %.2f\n", a / b }'
