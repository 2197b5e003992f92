#!/usr/bin/env bash
# The usage history as outside callers read it: 90 day files of realistic
# size (40 programs, 8 focus sessions a day) under the API test host, then in
# one hyperfine run `cat` of the same 90 files (the floor), GET
# /v1/usage?days=90 through curl, and `pivra usage --days 90`.
# Aims: the route's p99 under 10 ms; `pivra usage` within 2x of curl.
#   scripts/bench-usage.sh                  # builds in build-bench (Release)
#   BUILD=build-x RUNS=300 scripts/bench-usage.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
RUNS="${RUNS:-300}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra pivra_test_host >/dev/null

source scripts/bench-test-host.sh

# Today and the 89 days before it, in local dates as the application names
# them, written before the host starts so that today's file is its day in memory.
write_day_files() {
  python3 - "$1/usage" <<'PY'
import datetime, json, os, random, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
random.seed(7)
today = datetime.date.today()
for back in range(90):
    day = today - datetime.timedelta(days=back)
    apps = {f"Program {n:02d} - {'x' * random.randint(4, 20)}": random.randint(1000, 3_600_000) for n in range(40)}
    start = 1_700_000_000_000 + back * 86_400_000
    sessions = [{"label": f"Session {s}", "started_at": start + s * 3_600_000,
                 "ended_at": start + s * 3_600_000 + 1_500_000, "planned_ms": 1_500_000,
                 "completed": s % 3 != 0, "distractions": s % 4} for s in range(8)]
    with open(os.path.join(folder, f"{day.isoformat()}.json"), "w") as out:
        json.dump({"date": day.isoformat(), "apps": dict(sorted(apps.items())), "sessions": sessions}, out,
                  separators=(",", ":"))
PY
}
start_test_host "$BUILD" write_day_files
files=$(ls "$data_dir"/usage/*.json | tr '\n' ' ')
bytes=$(cat $files | wc -c)

echo "90 day files, $((bytes / 90)) bytes each on average; host $url, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)"
export PIVRA_DATA_DIR="$data_dir"
hyperfine --shell=none --warmup 20 --runs "$RUNS" --export-json "$data_dir/times.json" --style basic \
  --command-name 'cat 90 files' "cat $files" \
  --command-name 'curl GET days=90' "curl -s -o /dev/null -H 'Authorization: Bearer $token' $url/v1/usage?days=90" \
  --command-name 'pivra usage --days 90' "$BUILD/cli/pivra usage --days 90" >/dev/null

# The route alone, as curl times the exchange (without its own start).
for _ in $(seq "$RUNS"); do
  curl -s -o /dev/null -w '%{time_total}\n' -H "Authorization: Bearer $token" "$url/v1/usage?days=90"
done >"$data_dir/route-times"

python3 - "$data_dir/times.json" "$data_dir/route-times" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
route = [float(line) for line in open(sys.argv[2]) if line.strip()]
def pct(times, p):
    times = sorted(times)
    return times[min(len(times) - 1, int(round(p / 100 * (len(times) - 1))))] * 1000
rows = {r["command"]: r["times"] for r in results}
for name, times in rows.items():
    print(f"{name:24} p50 {pct(times, 50):7.2f} ms   p99 {pct(times, 99):7.2f} ms")
print(f"{'route (curl time_total)':24} p50 {pct(route, 50):7.2f} ms   p99 {pct(route, 99):7.2f} ms")
curl, pivra = rows["curl GET days=90"], rows["pivra usage --days 90"]
print(f"pivra usage / curl (p50): {pct(pivra, 50) / pct(curl, 50):.2f}x")
PY
