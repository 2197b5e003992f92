#!/usr/bin/env bash
# The system monitor's full sample (cache bypassed, disk scan and GPU read
# included) under Google Benchmark, beside `free -b` under hyperfine, which
# reads only the memory figures (started without a shell). Aim: the full
# sample at least 5 times faster.
#   scripts/bench-sysmon.sh          (BUILD=build-bench; NO_BUILD=1 uses BUILD as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
if [[ -z "${NO_BUILD:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target providers_sysmon_bench >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$BUILD/app/providers/sysmon/providers_sysmon_bench" --benchmark_min_time=2 \
  --benchmark_format=json >"$work/ours.json" 2>/dev/null
hyperfine -N --warmup 20 --runs 300 --style none --export-json "$work/free.json" 'free -b' >/dev/null 2>&1

python3 - "$work/ours.json" "$work/free.json" <<'PY'
import json, sys
ours = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
full = ours["BM_FullSample"]
full_us = full["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[full["time_unit"]]
cached = ours["BM_CachedSample"]
cached_us = cached["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[cached["time_unit"]]
free_us = json.load(open(sys.argv[2]))["results"][0]["mean"] * 1e6
print(f"full sample (cache bypassed)  {full_us:10.1f} us")
print(f"cached sample                 {cached_us:10.3f} us")
print(f"free -b (hyperfine mean)      {free_us:10.1f} us")
ratio = free_us / full_us
print(f"free -b / full sample         {ratio:10.1f} x  (aim: at least 5x) {'met' if ratio >= 5 else 'NOT met'}")
PY
