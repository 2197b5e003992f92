#!/usr/bin/env bash
# What the global shortcut's thread costs while nobody presses anything:
# pivra_app on a private virtual display with a window manager, the shortcut
# registered, and the "pivra-hotkey" thread's CPU time and wake-ups over a
# quiet interval. Aim: no CPU time and no wake-ups.
#   scripts/bench-hotkey-idle.sh        (BUILD=build-bench, SECONDS_IDLE=10)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_IDLE="${SECONDS_IDLE:-10}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_app >/dev/null

source scripts/desktop-session.sh
start_desktop
start_app "$BUILD"
# The shortcut is registered: a press reaches the island.
wait_for "xdotool key ctrl+alt+n && grep -q 'event island-toggle to island' '$app_log'"

thread=""
for task in /proc/"$app"/task/*; do
  if [[ "$(cat "$task/comm")" == "pivra-hotkey" ]]; then thread="$task"; fi
done
[[ -n "$thread" ]] || { echo "no pivra-hotkey thread" >&2; exit 1; }

# utime + stime in clock ticks, and the thread's wake-ups
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$thread/stat"; }
wakeups() { awk '/voluntary_ctxt_switches/ && !/nonvoluntary/ { print $2 }' "$thread/status"; }
sleep 2  # let start-up settle
ticks_before=$(ticks)
wakeups_before=$(wakeups)
sleep "$SECONDS_IDLE"
ticks_after=$(ticks)
wakeups_after=$(wakeups)

echo "pivra-hotkey over ${SECONDS_IDLE} s idle, shortcut registered ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
printf '%-28s %s (of %s per second)\n' "CPU clock ticks" "$((ticks_after - ticks_before))" "$(getconf CLK_TCK)"
printf '%-28s %s\n' "wake-ups" "$((wakeups_after - wakeups_before))"
