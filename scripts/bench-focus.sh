#!/usr/bin/env bash
# One pass of the focus tracker on Xvfb with a window in front and a focus
# session running, beside the X11 sampler's own two queries (the floor).
# Aim: a pass under 1 ms.
#   scripts/bench-focus.sh              (BUILD=build-bench, SECONDS_EACH=2)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_EACH="${SECONDS_EACH:-2}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target focus_bench >/dev/null

out=$("$BUILD/app/focus/focus_bench" --benchmark_min_time="$SECONDS_EACH" --benchmark_format=csv 2>/dev/null)
micros() { echo "$out" | awk -F, -v name="\"$1\"" '$1 == name { printf "%.1f", $3 / 1000 }'; }
floor=$(micros BM_SamplerOnly)
pass=$(micros BM_TrackerPass)

echo "Xvfb with openbox, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-40s %10s us\n' "foreground + idle queries (floor)" "$floor"
printf '%-40s %10s us  %sx the floor\n' "one tracker pass" "$pass" \
  "$(awk -v a="$pass" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
