# shellcheck shell=bash
# What the start-up scripts share, sourced at their top with their arguments (BUILD_DIR first): a session
# bus and an Xvfb display of their own, a home per store, launches timed to the first frame painted with the
# week calendar's cells, and the figures taken from them.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec dbus-run-session -- "$0" "$@"; fi
# shellcheck disable=SC2034  # the sourcing scripts run their programs from it
build=$(cd "${1:?build folder}" && pwd)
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

# Nearest rank, as bench::median and bench::percentile95 take them.
median() { sort -n | awk '{a[NR]=$1} END {print a[int(NR/2)+1]}'; }
p95() { sort -n | awk '{a[NR]=$1} END {r=int((NR*95+99)/100); print a[r]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
memory() { sed -n "s/^memory $1 rss-kb \([0-9]*\) pss-kb \([0-9]*\)/\1 \2/p" "$work/last"; }
mark() { sed -n "s/^page $1 //p" "$work/last"; }

declare -A times  # per key, the milliseconds of its launches
declare -A marks  # per key and mark, the page's marks of its launches
declare -A mem    # per key and process, the memory of its launches
declare -A med    # per key, the median of its times, once printed

# Keeps the last launch's time, memory and marks under KEY; the marks with the time from the launch to the
# page's navigation start (the painted moment less the page's own time to it).
keep() {
  local process name
  times[$1]+="$ms "
  for process in app web; do mem[$1-$process]+="$(memory "$process")"$'\n'; done
  for name in domReadyMs cellsMs paintedMs; do marks[$1-$name]+="$(mark "$name") "; done
  marks[$1-navigationMs]+="$(awk -v ms="$ms" -v painted="$(mark paintedMs)" 'BEGIN { printf "%d", ms - painted }') "
}

# KEY's times, one a line.
times_of() { tr ' ' '\n' <<<"${times[$1]}" | grep .; }

# The median and p95 of each KEY's times, the medians kept in med.
print_times() {
  local key
  echo "start to the first frame painted with the week's cells, ms:"
  for key in "$@"; do
    med[$key]=$(times_of "$key" | median)
    printf '  %-10s median %5s  p95 %5s   (%s)\n' "$key" "${med[$key]}" "$(times_of "$key" | p95)" "${times[$key]% }"
  done
}

print_memory() {
  local key process samples
  echo "memory once shown, MB (median, p95 of RSS; median, p95 of PSS):"
  for key in "$@"; do
    for process in app web; do
      samples=${mem[$key-$process]}
      printf '  %-10s %-4s RSS %6.1f %6.1f   PSS %6.1f %6.1f\n' "$key" "$process" \
        "$(awk 'NF {print $1/1024}' <<<"$samples" | grep . | median)" "$(awk 'NF {print $1/1024}' <<<"$samples" | grep . | p95)" \
        "$(awk 'NF {print $2/1024}' <<<"$samples" | grep . | median)" "$(awk 'NF {print $2/1024}' <<<"$samples" | grep . | p95)"
    done
  done
}

print_marks() {
  local key name
  echo "ms (median): the launch to the page's navigation start; then from that start: document parsed, cells in the document, painted:"
  for key in "$@"; do
    printf '  %-10s' "$key"
    for name in navigationMs domReadyMs cellsMs paintedMs; do
      printf ' %7s' "$(tr ' ' '\n' <<<"${marks[$key-$name]}" | grep . | median)"
    done
    echo
  done
}
