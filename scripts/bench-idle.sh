#!/usr/bin/env bash
# What pivra_app costs at rest: the whole program on a private virtual
# display with a window manager, nobody touching anything, once for each
# state asked for. Over a quiet interval it reports, for pivra_app, each of
# its web processes and the X server: CPU time as % of one core and wake-ups
# per second (voluntary context switches of all their threads); the busiest
# threads of pivra_app (the island watcher always); and the proportional set
# size (PSS) of pivra_app with every process below it. The physical limit is
# no CPU time and no wake-ups at all.
#   scripts/bench-idle.sh [STATE...]     (BUILD=build-bench, SECONDS_IDLE=60)
# Aims: at rest (default, status-32) the whole tree under 0.3% of one core
# and under 1 wake-up/s; one animated card or theme under 5% including the
# X server; the island watcher under 0.3%; the provider threads under 0.2%
# (volume, microphone and camera under 0.05%); PSS under 200 MiB.
# States (default: default):
#   default          the default settings, no cards
#   status-32        32 status cards, the island compact
#   status-32-updated  the same cards after ten rounds of updates to each
#                    (the memory a day of changing cards leaves behind)
#   first-start      the settings of a first start without the tour taken:
#                    its invitation waves on the island (every other state
#                    has the tour taken)
#   progress-busy    one progress card without a value (the turning ring)
#   level-busy       one level card without a value (the sliding bar)
#   media-playing    a player playing on a session bus (the equaliser)
#   countdown        one countdown card of an hour (a ticking text)
#   theme-NAME       theme NAME (midnight, graphite, frost, aurora, glass,
#                    crystal, neon, tinted) with grain and glow on, no cards
#   reserve-space    the strip at the top of the screen reserved
#   follow-cursor    the island follows the cursor to its monitor
#   full-screen      a full-screen window in front, the island hidden
#   providers-on     every provider on, among the services the tests use (a
#                    session bus with a paused player, whose card shows; a
#                    sound server with a stream each way; a program holding
#                    a camera; a battery on mains in a power-supply tree;
#                    BlueZ's stand-in with a paired, connected headset on a
#                    bus standing for the system bus)
#   providers-off    the same services, every provider off
#   downloads-weather  a Downloads folder of 20,000 files and the weather on,
#                    fetched from a loopback forecast service (aim: the
#                    threads pivra-downloads and pivra-weather under 0.02%;
#                    bench-download-growth.sh measures them to the ns)
#   meetings-on      meetings and calendar focus on, one calendar link to a
#                    loopback http server: 5,000 events over three months
#                    either side, a meeting a few minutes ahead (its reminder
#                    shows) and a focus block under way (its session runs)
# A feature adds its state as functions before_<name> and after_<name> (the
# state's name with '-' as '_'): the first prepares $data before the start,
# the second acts after it; end_<name>, if there is one, undoes what they
# started once the state is measured.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_IDLE="${SECONDS_IDLE:-60}"
states=("$@")
[[ ${#states[@]} -gt 0 ]] || states=(default)

if [[ -z "${NO_BUILD:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target pivra_app pivra pivra_test_x_client >/dev/null
fi
source scripts/desktop-session.sh
start_desktop
xvfb="${session_pids[0]}"

# Settings of a state: KEY=VALUE with dotted keys and JSON values, added to
# those already written.
write_settings() {
  python3 - "$data/settings.json" "$@" <<'PY'
import json, os, sys
path, changes = sys.argv[1], sys.argv[2:]
settings = json.load(open(path)) if os.path.exists(path) else {}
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

pivra() { PIVRA_DATA_DIR="$data" XDG_RUNTIME_DIR="$work/runtime" "$BUILD/app/bin/pivra" "$@" >/dev/null; }
# The island has taken the list in, and any peek of a new card has ended.
settle_cards() { sleep 6; }

before_default() { :; }
after_default() { :; }
before_first_start() { rm -f "$data/settings.json"; }
after_first_start() { :; }
before_status_32() { :; }
after_status_32() {
  for i in $(seq 1 32); do pivra push "Status $i" --id "status-$i" -s "nothing moves"; done
  settle_cards
}
before_status_32_updated() { :; }
after_status_32_updated() {
  after_status_32
  for round in $(seq 1 10); do
    for i in $(seq 1 32); do pivra push "Status $i" --id "status-$i" -s "update $round"; done
  done
  settle_cards
}
before_progress_busy() { :; }
after_progress_busy() {
  pivra push "Copying" --id busy --template progress
  wait_for "PIVRA_DATA_DIR='$data' XDG_RUNTIME_DIR='$work/runtime' '$BUILD/app/bin/pivra' ls | grep -q busy"
  settle_cards
}
before_level_busy() { :; }
after_level_busy() {
  pivra push "Volume" --id level --template level
  settle_cards
}
before_media_playing() {
  start_playing_player
  media_player="${session_pids[-1]}"
}
# The player stops with its state, so the states after it show no track.
end_media_playing() { kill -KILL -- "-$media_player" 2>/dev/null || true; }
after_media_playing() {
  wait_for "PIVRA_DATA_DIR='$data' XDG_RUNTIME_DIR='$work/runtime' '$BUILD/app/bin/pivra' ls | grep -q pivra.media"
  settle_cards
}
before_countdown() { :; }
after_countdown() {
  pivra push "Tea" --id tea --countdown 1h
  settle_cards
}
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
# The services of the providers' states, started once for both: a stream
# each way on the sound server, and a program holding a camera (a video node
# in a device folder of our own).
provider_services() {
  [[ -n "${PULSE_SERVER:-}" ]] && return
  start_session_bus
  start_sound_server
  start_paused_player
  start_in_group "$work/paplay.log" paplay "$work/track.wav"
  start_in_group "$work/parec.log" sh -c 'exec parec >/dev/null'
  mkdir -p "$work/dev"
  : >"$work/dev/video0"
  start_in_group "$work/camera.log" tail -f "$work/dev/video0"
  export PIVRA_TEST_DEV_ROOT="$work/dev"
  start_power_supplies
  start_bluez_with_headset
}
before_providers_on() { provider_services; }
after_providers_on() {
  local cards="PIVRA_DATA_DIR='$data' '$BUILD/app/bin/pivra' ls"
  wait_for "$cards | grep -q pivra.media && $cards | grep -q pivra.microphone && $cards | grep -q pivra.camera"
}
before_providers_off() {
  provider_services
  write_settings features.media=false features.volume=false features.battery=false features.microphone=false \
    features.meetings=false features.camera=false features.keyboard=false features.bluetooth=false \
    features.downloads=false weather.enabled=false focus.from_calendar=false
}
after_providers_off() { :; }

# A home of its own with a full Downloads folder; the forecast from a local
# service that answers every query with the same reply.
before_downloads_weather() {
  [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || start_session_bus
  export HOME="$work/home" NO_AT_BRIDGE=1
  make_downloads_folder "$HOME/Downloads" 20000
  start_forecast_service
  write_settings weather.enabled=true 'weather.place="Berlin"' weather.latitude=52.52 weather.longitude=13.405
}
after_downloads_weather() { wait_for "grep -q 'GET /v1/forecast' '$work/forecast.log'"; }

before_meetings_on() {
  mkdir -p "$work/feeds"
  python3 - "$work/feeds/team.ics" <<'PY'
import random, sys, time
now = int(time.time())
def stamp(t):
    return time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(t))
def event(uid, title, start, end, extra=""):
    return (f"BEGIN:VEVENT\r\nUID:{uid}\r\nSUMMARY:{title}\r\nDTSTART:{stamp(start)}\r\n"
            f"DTEND:{stamp(end)}\r\n{extra}END:VEVENT\r\n")
rng = random.Random(7)
parts = ["BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"]
parts.append(event("soon", "Design review", now + 180, now + 1980,
                   "DESCRIPTION:Join https://example.zoom.us/j/123456789\r\n"))
parts.append(event("block", "Focus time", now - 60, now + 7200))
for i in range(4998):
    start = now + rng.randrange(-90 * 86400, 90 * 86400) // 900 * 900
    rule = "RRULE:FREQ=WEEKLY\r\n" if i % 10 == 0 else ""
    parts.append(event(f"e{i}", f"Meeting {i}", start, start + 1800, rule))
parts.append("END:VCALENDAR\r\n")
open(sys.argv[1], "w").write("".join(parts))
PY
  start_in_group "$work/feeds.log" python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()' "$work/feeds" "$work/feeds.port"
  wait_for "[[ -s '$work/feeds.port' ]]"
  write_settings calendar.links="[\"http://127.0.0.1:$(cat "$work/feeds.port")/team.ics\"]" \
    features.meetings=true focus.from_calendar=true
}
after_meetings_on() {
  local cards="PIVRA_DATA_DIR='$data' '$BUILD/app/bin/pivra' ls"
  wait_for "$cards | grep -q 'Design review'"
  wait_for "[[ -s '$data/usage/focus-session.json' ]]"
  settle_cards
}
for theme in midnight graphite frost aurora glass crystal neon tinted; do
  eval "before_theme_$theme() { write_settings theme='\"$theme\"' appearance.grain='\"fine\"' appearance.glow=50; }"
  eval "after_theme_$theme() { :; }"
done

# pivra_app and every process below it.
tree_of() {
  local pids=("$1") i=0
  while [[ $i -lt ${#pids[@]} ]]; do
    local children
    children=$(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null || true)
    for child in $children; do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# pid, tid, process name, the process's utime + stime in clock ticks, the
# thread's voluntary switches: one line a thread.
processes() {
  for pid in "$@"; do
    [[ -r /proc/$pid/stat ]] || continue
    local name ticks
    name=$(cat /proc/"$pid"/comm)
    ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' /proc/"$pid"/stat)
    for task in /proc/"$pid"/task/*; do
      printf '%s\t%s\t%s\t%s\t%s\n' "$pid" "${task##*/}" "$name" "$ticks" \
        "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)"
    done
  done
}

# tid, name, utime + stime in clock ticks, voluntary switches of pivra_app's
# threads
threads() {
  for task in /proc/"$app"/task/*; do
    [[ -r "$task/stat" ]] || continue
    printf '%s\t%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm")" \
      "$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat")" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)"
  done
}

# PSS of the processes in KiB: the whole, its anonymous part (what the
# processes allocated) and its file part (the libraries' pages, shared with
# every other process on the machine that maps the same library, so it varies
# with what else runs).
pss_kib() {
  for pid in "$@"; do cat /proc/"$pid"/smaps_rollup 2>/dev/null || true; done |
    awk '/^Pss:/ { p += $2 } /^Pss_Anon:/ { a += $2 } /^Pss_File:/ { f += $2 } END { print p + 0, a + 0, f + 0 }'
}

echo "pivra_app at rest for ${SECONDS_IDLE} s per state ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
hz=$(getconf CLK_TCK)
for state in "${states[@]}"; do
  name="${state//-/_}"
  declare -F "before_$name" >/dev/null || { echo "unknown state: $state" >&2; exit 2; }
  data="$work/data-$name"
  mkdir -p "$data"
  # A first run shows the tour's invitation in place of the cards.
  write_settings tour_done=true
  "before_$name"
  start_app "$BUILD" "$data"
  "after_$name"
  sleep 3  # start-up settles
  read -r -a tree <<<"$(tree_of "$app")"
  processes "${tree[@]}" "$xvfb" >"$work/before"
  threads >"$work/threads-before"
  sleep "$SECONDS_IDLE"
  processes "${tree[@]}" "$xvfb" >"$work/after"
  threads >"$work/threads-after"
  pss=$(pss_kib "${tree[@]}")
  echo
  echo "state: $state"
  printf '  %-22s %8s %10s %12s\n' process ticks "% of core" "wake-ups/s"
  # A thread that ended meanwhile is left out; one that began counts from 0.
  awk -F'\t' -v hz="$hz" -v s="$SECONDS_IDLE" -v xvfb="$xvfb" '
    NR == FNR { ticks[$1] = $4; wakes[$2] = $5; next }
    {
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1; name[$1] = $3; t[$1] = $4 - ticks[$1] }
      w[$1] += $5 - wakes[$2]
    }
    END {
      for (i = 1; i <= n; i++) {
        p = order[i]
        printf "  %-22s %8d %9.3f%% %12.2f\n", name[p], t[p], 100 * t[p] / (hz * s), w[p] / s
        if (p != xvfb) { tree_t += t[p]; tree_w += w[p] }
        all_t += t[p]
      }
      printf "  %-22s %8d %9.3f%% %12.2f\n", "whole tree", tree_t, 100 * tree_t / (hz * s), tree_w / s
      printf "  %-22s %8d %9.3f%%\n", "tree and X server", all_t, 100 * all_t / (hz * s)
    }
  ' "$work/before" "$work/after"
  printf '  %-22s %8s %10s %12s\n' "pivra_app thread" ticks "% of core" "wake-ups/s"
  awk -F'\t' -v hz="$hz" -v s="$SECONDS_IDLE" '
    NR == FNR { ticks[$1] = $3; wakes[$1] = $4; next }
    !($1 in ticks) { next }
    {
      t = $3 - ticks[$1]
      w = $4 - wakes[$1]
      if ($2 ~ /^pivra-(media|volume|battery|microphon|meetings|camera|keyboard|weather|bluetooth|downloads)$/) providers += t
      if (t > 0 || w > 0 || $2 ~ /^pivra-island/) printf "  %-22s %8d %9.3f%% %12.2f\n", $2, t, 100 * t / (hz * s), w / s
    }
    END { printf "  %-22s %8d %9.3f%%\n", "provider threads", providers, 100 * providers / (hz * s) }
  ' "$work/threads-before" "$work/threads-after"
  read -r pss pss_anon pss_file <<<"$pss"
  awk -v kib="$pss" -v anon="$pss_anon" -v file="$pss_file" -v n="${#tree[@]}" 'BEGIN {
    printf "  %-22s %8.1f MiB (%d processes; anonymous %.1f MiB, files %.1f MiB)\n", "PSS of the tree", kib / 1024, n,
      anon / 1024, file / 1024 }' 
  kill -KILL -- "-$app" 2>/dev/null || true
  wait_for "! kill -0 $app"
  if declare -F "end_$name" >/dev/null; then "end_$name"; fi
done
