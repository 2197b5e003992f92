#!/usr/bin/env bash
# The application in front and its display name, as the focus coach asks
# every second, beside one bare _NET_ACTIVE_WINDOW read on the same X
# connection (the floor). Aim: within 3x of the floor and under 0.5 ms.
#   scripts/bench-foreground.sh         (BUILD=build-bench, SECONDS_EACH=2)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_EACH="${SECONDS_EACH:-2}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target foreground_bench >/dev/null

out=$("$BUILD/app/foreground/foreground_bench" --benchmark_min_time="$SECONDS_EACH" --benchmark_format=csv 2>/dev/null)
# real time in microseconds of one benchmark
micros() { echo "$out" | awk -F, -v name="\"$1\"" '$1 == name { printf "%.1f", $3 / 1000 }'; }
floor=$(micros BM_ActiveWindowRead)
full=$(micros BM_ForegroundAppAndDisplayName)

echo "Xvfb with openbox, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %10s us\n' "_NET_ACTIVE_WINDOW read (floor)" "$floor"
printf '%-44s %10s us  %sx the floor\n' "foreground_app + app_display_name" "$full" \
  "$(awk -v a="$full" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
