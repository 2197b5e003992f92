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

# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,
# bytes_per_second,items_per_second,label,error_occurred,error_message,<counters>
# (one run per benchmark: the CSV keeps the counters of its first row only)
run() {
  "$BUILD/app/api/api_bench" --benchmark_filter="$1" --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null
}
value() {
  echo "$1" | awk -F, -v name="\"$2\"" -v key="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == key) c = i }
    $1 == name { printf "%.0f", $c }'
}
throughput=$(run BM_PostThroughput)
latency=$(run BM_EventLatency)

echo "local API, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg), median of $REPETITIONS runs"
for threads in 1 4 8; do
  rate=$(value "$throughput" "BM_PostThroughput/real_time/threads:${threads}_median" items_per_second)
  printf 'POST /v1/activities, %d keep-alive client(s): %8s per second\n' "$threads" "$rate"
done
name="BM_EventLatency/100/iterations:2000/real_time_median"
printf 'POST to event at 100 streams: p50 %s us, p99 %s us\n' \
  "$(value "$latency" "$name" '"p50_us"')" "$(value "$latency" "$name" '"p99_us"')"
