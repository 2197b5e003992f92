#!/usr/bin/env bash
# The local API under load over loopback sockets, in a Release build:
# POST /v1/activities per second from 1, 4 and 8 keep-alive clients, and the
# time from a POST to its event reaching each of 100 open event streams.
#   scripts/bench-api.sh            (BUILD=build-bench, REPETITIONS=3)
# Aims: at least 20,000 POSTs per second; p99 to 100 subscribers under 5 ms.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
REPETITIONS="${REPETITIONS:-3}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target api_bench >/dev/null

csv=$("$BUILD/app/api/api_bench" --benchmark_repetitions="$REPETITIONS" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)

# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,
# bytes_per_second,items_per_second,label,error_occurred,error_message,<counters>
header=$(echo "$csv" | grep '^name,')
column() { echo "$header" | tr ',' '\n' | grep -nx "$1" | cut -d: -f1; }
items=$(column items_per_second)
p50=$(column '"p50_us"')
p99=$(column '"p99_us"')
value() { echo "$csv" | awk -F, -v name="\"$1\"" -v c="$2" '$1 == name { printf "%.0f", $c }'; }

echo "local API, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg), median of $REPETITIONS runs"
for threads in 1 4 8; do
  rate=$(value "BM_PostThroughput/real_time/threads:${threads}_median" "$items")
  printf 'POST /v1/activities, %d keep-alive client(s): %8s per second\n' "$threads" "$rate"
done
name="BM_EventLatency/100/iterations:2000/real_time_median"
printf 'POST to event at 100 streams: p50 %s us, p99 %s us\n' "$(value "$name" "$p50")" "$(value "$name" "$p99")"
