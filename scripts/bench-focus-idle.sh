#!/usr/bin/env bash
# What the focus tracker costs while the user just works: pivra_app on a
# private virtual display with a window manager and a test window in front,
# the "pivra-focus" thread's CPU time and the whole process's over a quiet
# interval, once without a focus session and once with one running (resumed
# from focus-session.json). Aim: the focus thread under 0.2% of one core.
#   scripts/bench-focus-idle.sh         (BUILD=build-bench, SECONDS_IDLE=60)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_IDLE="${SECONDS_IDLE:-60}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_app pivra_test_x_client >/dev/null

source scripts/desktop-session.sh
start_desktop
# The test window stays open while its standard input does.
mkfifo "$work/window-in"
start_in_group "$work/window-in" sleep infinity
start_in_group "$work/window" sh -c "exec '$BUILD/app/platform/pivra_test_x_client' --window 'Notes - Editor' <'$work/window-in'"
wait_for "grep -q '^window ' '$work/window'"
window=$(awk '/^window / { print $2 }' "$work/window")

hz=$(getconf CLK_TCK)
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$1"; }  # utime + stime of a stat file

measure() {  # $1: what runs
  start_app "$BUILD"
  xdotool windowactivate --sync "$window"
  xdotool mousemove 10 10
  local thread focus_before process_before focus_after process_after
  thread=$(thread_of "$app" pivra-focus)
  sleep 2  # let start-up settle
  focus_before=$(ticks "$thread/stat")
  process_before=$(ticks "/proc/$app/stat")
  sleep "$SECONDS_IDLE"
  focus_after=$(ticks "$thread/stat")
  process_after=$(ticks "/proc/$app/stat")
  kill -KILL -- "-$app" 2>/dev/null || true
  wait_for "! kill -0 $app"
  rm -rf "${work:?}/runtime"/*
  awk -v what="$1" -v f=$((focus_after - focus_before)) -v p=$((process_after - process_before)) -v hz="$hz" \
    -v s="$SECONDS_IDLE" 'BEGIN {
      printf "%-22s pivra-focus %5.2f%% of a core (%d ticks)   whole process %5.2f%% (%d ticks)\n",
             what, 100 * f / hz / s, f, 100 * p / hz / s, p }'
}

echo "pivra_app over ${SECONDS_IDLE} s with a window in front ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
measure "no session"
now=$(($(date +%s) * 1000))
mkdir -p "$work/data/usage"
printf '{"kind":"focus","label":"Bench","started_at":%d,"ends_at":%d,"distractions":0}' \
  $((now - 60000)) $((now + 3 * 3600000)) >"$work/data/usage/focus-session.json"
measure "focus session running"
