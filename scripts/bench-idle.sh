#!/usr/bin/env bash
# What pivra_app costs at rest: the whole program on a private virtual
# display with a window manager, nobody touching anything, its CPU time per
# thread (from /proc/<pid>/task) over a quiet interval, once for each state
# asked for. The physical limit is no CPU time at all. Aims: the island
# watcher under 0.3% of one core, the providers under 0.2%, the whole
# application under 1%. The web views' processes are counted apart.
#   scripts/bench-idle.sh [STATE...]     (BUILD=build-bench, SECONDS_IDLE=60)
# States (default: default):
#   default          the settings of a first start
#   reserve-space    the strip at the top of the screen reserved
#   follow-cursor    the island follows the cursor to its monitor
#   full-screen      a full-screen window in front, the island hidden
#   providers-on     every provider on, among the services the tests use (a
#                    session bus with a paused player, whose card shows; a
#                    sound server)
#   providers-off    the same services, every provider off
# A feature adds its state as a function state_<name> (the state's name with
# '-' as '_'), which prepares $data before the start or acts after it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_IDLE="${SECONDS_IDLE:-60}"
states=("$@")
[[ ${#states[@]} -gt 0 ]] || states=(default)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_app pivra_test_x_client >/dev/null
source scripts/desktop-session.sh
start_desktop

# Settings of a state: KEY=VALUE with dotted keys and JSON values.
write_settings() {
  python3 - "$data/settings.json" "$@" <<'PY'
import json, sys
path, changes = sys.argv[1], sys.argv[2:]
settings = {}
for change in changes:
    key, value = change.split("=", 1)
    *parents, last = key.split(".")
    node = settings
    for name in parents:
        node = node.setdefault(name, {})
    node[last] = json.loads(value)
with open(path, "w") as out:
    json.dump(settings, out, indent=2)
PY
}

before_default() { :; }
after_default() { :; }
before_reserve_space() { write_settings appearance.reserve_space=true; }
after_reserve_space() { wait_for "[[ -s '$data/appbar.lock' ]]"; }
before_follow_cursor() { write_settings appearance.follow_cursor=true; }
after_follow_cursor() { :; }
before_full_screen() { :; }
after_full_screen() {
  start_in_group "$work/client.log" sh -c "sleep 100000 | '$BUILD/app/platform/pivra_test_x_client' --window bench-full-screen"
  wait_for "wmctrl -l | grep -q bench-full-screen"
  wmctrl -r bench-full-screen -b add,fullscreen
  wait_for "! xdotool search --onlyvisible --name '^Pivra\$'"
}

# The services of the providers' states, started once for both.
provider_services() {
  [[ -n "${PULSE_SERVER:-}" ]] && return
  start_session_bus
  start_sound_server
  start_paused_player
}
before_providers_on() { provider_services; }
after_providers_on() { wait_for "PIVRA_DATA_DIR='$data' '$BUILD/app/bin/pivra' ls | grep -q pivra.media"; }
before_providers_off() {
  provider_services
  write_settings features.media=false features.volume=false features.battery=false features.microphone=false \
    features.meetings=false features.camera=false features.keyboard=false features.bluetooth=false \
    features.downloads=false weather.enabled=false focus.from_calendar=false
}
after_providers_off() { :; }

# tid, name, utime + stime in clock ticks, voluntary switches (wake-ups);
# the threads of the web views' processes are named "web view".
threads() {
  for task in /proc/"$app"/task/* $(for child in $(pgrep -P "$app" || true); do echo /proc/"$child"/task/*; done); do
    [[ -r "$task/stat" ]] || continue
    local name="web view"
    [[ "$task" == /proc/"$app"/* ]] && name="$(cat "$task/comm")"
    printf '%s\t%s\t%s\t%s\n' "${task##*/}" "$name" \
      "$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat" 2>/dev/null)" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)"
  done
}

echo "pivra_app at rest for ${SECONDS_IDLE} s per state ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
hz=$(getconf CLK_TCK)
for state in "${states[@]}"; do
  name="${state//-/_}"
  declare -F "before_$name" >/dev/null || { echo "unknown state: $state" >&2; exit 2; }
  data="$work/data-$name"
  mkdir -p "$data"
  "before_$name"
  start_app "$BUILD" "$data"
  "after_$name"
  sleep 2  # start-up settles
  threads >"$work/before"
  sleep "$SECONDS_IDLE"
  threads >"$work/after"
  echo
  echo "state: $state"
  printf '  %-18s %8s %10s %12s\n' thread ticks "% of core" "wake-ups/s"
  awk -F'\t' -v hz="$hz" -v s="$SECONDS_IDLE" '
    function line(name, t, w) { printf "  %-18s %8d %9.3f%% %12.1f\n", name, t, 100 * t / (hz * s), w / s }
    NR == FNR { ticks[$1] = $3; wakes[$1] = $4; next }
    !($1 in ticks) { next }
    $2 == "web view" { web += $3 - ticks[$1]; web_w += $4 - wakes[$1]; next }
    {
      t = $3 - ticks[$1]; w = $4 - wakes[$1]; total += t; total_w += w
      if ($2 ~ /^pivra-(media|volume|battery|microphon|meetings|camera|keyboard|weather|bluetoot|downloads)$/) {
        providers += t; providers_w += w
      }
      if (t > 0 || $2 ~ /^pivra-island/) line($2, t, w)
    }
    END {
      line("provider threads", providers, providers_w)
      printf "  %-18s %8d %9.3f%% %12.1f   (limit 0)\n", "whole application", total, 100 * total / (hz * s), total_w / s
      line("web views", web, web_w)
    }
  ' "$work/before" "$work/after"
  kill -KILL -- "-$app" 2>/dev/null || true
  wait_for "! kill -0 $app"
done
