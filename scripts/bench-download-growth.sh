#!/usr/bin/env bash
# The downloads and weather providers at rest and under a download: a
# Downloads folder of 20,000 files, the weather on (a loopback forecast
# service), 60 s at rest, then a .crdownload growing at 10 MB/s for 20 s in
# 64 KiB writes. CPU % of one core of the whole of pivra_app and of the
# threads "pivra-downloads" and "pivra-weather", from the run time the
# scheduler counts (exact to the nanosecond, where clock ticks would round
# a short pass up to 10 ms). Aims: the two threads at rest under 0.02 %
# together; the download adds under 1 % to pivra_app.
#   scripts/bench-download-growth.sh     (BUILD=build-bench; NO_BUILD=1 uses BUILD as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
if [[ -z "${NO_BUILD:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target pivra_app >/dev/null
fi
source scripts/desktop-session.sh
start_desktop
start_session_bus
export HOME="$work/home" NO_AT_BRIDGE=1
make_downloads_folder "$HOME/Downloads" 20000
start_forecast_service
mkdir -p "$work/data"
# A later run (no tour on the island) with the weather of one place.
echo '{"tour_done": true, "weather": {"enabled": true, "place": "Berlin", "latitude": 52.52, "longitude": 13.405}}' \
  >"$work/data/settings.json"
start_app "$BUILD" "$work/data"
wait_for "grep -q 'GET /v1/forecast' '$work/forecast.log'"
sleep 5  # start-up settles

# tid, name, run time in ns of each thread of pivra_app
thread_times() {
  for task in /proc/"$app"/task/*; do
    printf '%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" \
      "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)"
  done
}
# The % of one core used over $3 seconds between two thread_times files, by
# the threads named $4 (all threads without it).
percent() {
  awk -F'\t' -v seconds="$3" -v name="${4:-}" '
    NR == FNR { before[$1] = $3; next }
    name == "" || $2 == name { used += $3 - before[$1] }
    END { printf "%.4f", 100 * used / 1e9 / seconds }
  ' "$1" "$2"
}

echo "pivra_app ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)); Downloads holds 20,000 files; weather on"
thread_times >"$work/t0"
sleep 60
thread_times >"$work/t1"
python3 - "$HOME/Downloads/big.iso.crdownload" <<'PY'
import sys, time
chunk = b"x" * 65536
rate = 10 * 1000 * 1000
start = time.monotonic()
written = 0
with open(sys.argv[1], "wb", buffering=0) as f:
    while time.monotonic() - start < 20:
        f.write(chunk)
        written += len(chunk)
        ahead = written / rate - (time.monotonic() - start)
        if ahead > 0:
            time.sleep(ahead)
PY
thread_times >"$work/t2"

rest() { percent "$work/t0" "$work/t1" 60 "$@"; }
growth() { percent "$work/t1" "$work/t2" 20 "$@"; }
echo "60 s at rest:            pivra_app $(rest) %, pivra-downloads $(rest pivra-downloads) %, pivra-weather $(rest pivra-weather) % of one core"
echo "                         the two providers: $(awk -v a="$(rest pivra-downloads)" -v b="$(rest pivra-weather)" 'BEGIN { printf "%.4f", a + b }') % (aim: under 0.02 %)"
echo "20 s, growing download:  pivra_app $(growth) %, pivra-downloads $(growth pivra-downloads) % of one core"
echo "added by the download:   $(awk -v a="$(growth)" -v b="$(rest)" 'BEGIN { printf "%.3f", a - b }') % of one core (aim: under 1 %)"
echo "busiest threads while the download grows:"
awk -F'\t' '
  NR == FNR { before[$1] = $3; next }
  { used = $3 - before[$1]; if (used > 0) printf "  %7.3f %%  %s\n", 100 * used / 1e9 / 20, $2 }
' "$work/t1" "$work/t2" | sort -nr | head -6
