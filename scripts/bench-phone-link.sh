#!/usr/bin/env bash
# The phone link against the API test host in phone mode, in a Release
# build, with the simulated phone, in one run:
#  - the time from a Hello written to the `features` message opened, p50 and
#    p99 over N connections, for pairing phones and for returning phones;
#  - beside it, a bare loopback TCP round trip and one fsync'd write of a
#    phone.json-sized file through its temporary sibling, the two costs a
#    connection cannot avoid;
#  - the host's processor time while five paired phones ping every 30
#    seconds and nothing else happens.
#   scripts/bench-phone-link.sh     (BUILD=build-bench, COUNT=200, IDLE_SECONDS=120)
# Aims: returning under 5 ms p99, pairing under 10 ms p99; idle under 0.1 %
# of one core.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
COUNT="${COUNT:-200}"
IDLE_SECONDS="${IDLE_SECONDS:-120}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_test_host pivra_sim_phone >/dev/null

source scripts/piped-programs.sh
start host env PIVRA_DATA_DIR="$dir" "$BUILD/app/test_host/pivra_test_host" --phone-port 0
exec 3>"$dir/host.in" 4<"$dir/host.out"
host_pid=${pids[0]}
start phone "$BUILD/phone/sim/pivra_sim_phone"
exec 5>"$dir/phone.in" 6<"$dir/phone.out"

host() { echo "$1" >&3; read -r reply <&4; }
phone() { echo "$1" >&5; read -r reply <&6; }

read -r _ <&4                 # the API's line
read -r bridge <&4            # "phone 127.0.0.1:<port>"
port=${bridge##*:}

# p50 and p99 of the numbers on standard input
percentiles() { sort -n | awk '{ v[NR] = $1 } END { printf "p50 %.2f ms  p99 %.2f ms", v[int(NR * 0.50) + 1] / 1000, v[int(NR * 0.99) + (NR * 0.99 > int(NR * 0.99))] / 1000 }'; }

pairing_times=()
for _ in $(seq "$COUNT"); do
  host phone-pair
  phone "time-pair $reply"
  [[ "$reply" == us* ]] || { echo "pairing failed: $reply" >&2; exit 1; }
  read -r _ us _ key <<<"$reply"
  pairing_times+=("$us")
done
phone "key $key"
returning_times=()
for _ in $(seq "$COUNT"); do
  phone "time-return 127.0.0.1 $port"
  [[ "$reply" == us* ]] || { echo "reconnecting failed: $reply" >&2; exit 1; }
  returning_times+=("${reply#us }")
  # The next phone comes once this one's connection has ended.
  until host phone-ends; [ "$reply" != "[]" ]; do :; done
done
phone "close"
phone "time-loopback $COUNT"; loopback="$reply"
mkdir "$dir/write-test"
phone "time-write $dir/write-test $COUNT"; write="$reply"
[[ "$write" == p50* && "$loopback" == p50* ]] || { echo "a baseline failed: $loopback / $write" >&2; exit 1; }

echo "Phone link, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg), $COUNT connections each"
printf '%-44s %s\n' "pairing: Hello to features opened" "$(printf '%s\n' "${pairing_times[@]}" | percentiles)"
printf '%-44s %s\n' "returning: Hello to features opened" "$(printf '%s\n' "${returning_times[@]}" | percentiles)"
to_ms() { awk '{ printf "p50 %.2f ms  p99 %.2f ms", $2 / 1000, $4 / 1000 }' <<<"$1"; }
printf '%-44s %s\n' "bare loopback TCP round trip" "$(to_ms "$loopback")"
printf '%-44s %s\n' "fsync'd phone.json write" "$(to_ms "$write")"

# Idle: five paired phones, each pinging every 30 seconds (the phone of the
# timings above makes room: at most five can be paired).
host "phone-remove sim-phone"
for n in 1 2 3 4 5; do
  host phone-pair
  script="$dir/idle-$n.script"
  { echo "id idle-$n Idle $n"; echo "pair $reply"; for _ in $(seq $(( IDLE_SECONDS / 30 + 1 ))); do echo "ping"; echo "sleep 30000"; done; } >"$script"
  "$BUILD/phone/sim/pivra_sim_phone" <"$script" >"$dir/idle-$n.out" &
  pids+=($!)
  for _ in $(seq 600); do grep -q '^paired' "$dir/idle-$n.out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^paired' "$dir/idle-$n.out" || { echo "idle phone $n did not pair" >&2; exit 1; }
done
ticks() { awk '{ print $14 + $15 }' "/proc/$host_pid/stat"; }
sleep 2
before=$(ticks)
sleep "$IDLE_SECONDS"
after=$(ticks)
host phone-live
connected=$(grep -o '"connected":true' <<<"$reply" || true)
[ -n "$connected" ] || { echo "the idle phones are not connected" >&2; exit 1; }
echo "idle: 5 phones pinging every 30 s for ${IDLE_SECONDS} s: host used $(( after - before )) ticks" \
  "of $(getconf CLK_TCK)/s = $(awk -v t=$(( after - before )) -v s="$IDLE_SECONDS" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", 100 * t / (s * hz) }') % of one core"
host stop
