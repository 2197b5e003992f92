#!/usr/bin/env bash
# What the colour picker costs: pivra_app's own CPU time on a private virtual
# display over 10 s idle, 10 s of picking while xdotool moves the pointer
# every 20 ms, and 10 s idle again after Esc. Aims: picking under 2 % of one
# core; idle the same before and after.
#   scripts/bench-colour-picker.sh      (BUILD=build-bench, SECONDS_EACH=10)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_EACH="${SECONDS_EACH:-10}"

[[ -f "$BUILD/CMakeCache.txt" ]] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_app >/dev/null

source scripts/desktop-session.sh
source scripts/app-cpu.sh
start_desktop

# pivra_app reading page scripts from a pipe this script keeps open.
mkfifo "$work/scripts"
app_log="$work/app.log"
PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1 PIVRA_TEST_PAGE_SCRIPTS=1 \
  start_in_group "$app_log" bash -c 'exec "$0" <"$1"' "$BUILD/app/pivra_app" "$work/scripts"
app="${session_pids[-1]}"
exec 3>"$work/scripts"
wait_for "grep -q 'command get_settings from island: replied' '$app_log'"
sleep 2  # let start-up settle

own_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app/stat"; }
measure() {
  local before after
  before=$(own_ticks)
  sleep "$SECONDS_EACH"
  after=$(own_ticks)
  echo $((after - before))
}

idle_before=$(measure)

echo "island window.__PIVRA__.invoke('pick_colour')" >&3
wait_for "grep -q 'command pick_colour from island: replied' '$app_log'"
(
  x=100
  while :; do
    x=$(((x + 7) % 1000 + 100))
    xdotool mousemove "$x" 300
    sleep 0.02
  done
) &
mover=$!
picking=$(measure)
kill "$mover"
xdotool key Escape

sleep 1
idle_after=$(measure)

echo "pivra_app's own CPU ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
printf '%-22s %s\n' "idle before:" "$(cpu_share "$idle_before" "$SECONDS_EACH")"
printf '%-22s %s\n' "picking, pointer moving:" "$(cpu_share "$picking" "$SECONDS_EACH")"
printf '%-22s %s\n' "idle after:" "$(cpu_share "$idle_after" "$SECONDS_EACH")"
