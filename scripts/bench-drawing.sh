#!/usr/bin/env bash
# A drawing copy's stages on a full-HD monitor (decode, capture, composite,
# encode, save, clipboard; the quarter-second wait for the hidden overlay left
# out), and beside our PNG encoding, in the same run, ImageMagick writing the
# same RGBA pixels as PNG at level 6 with adaptive filters. Aims: our encoding
# within 1.2 times ImageMagick's; the stages together under 400 ms.
#
#   scripts/bench-drawing.sh   # builds drawing_bench in build-bench (Release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" --target drawing_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "drawing copy stages ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
PIVRA_BENCH_RGBA_OUT="$work/screen.rgba" "$root/build-bench/app/drawing/drawing_bench" \
  --benchmark_min_time=2 --benchmark_format=console 2>/dev/null | grep -E '^BM_'

python3 - "$work/screen.rgba" <<'PY'
import statistics, subprocess, sys, time
raw = sys.argv[1]
times = []
for _ in range(10):
    start = time.perf_counter()
    subprocess.run(["convert", "-size", "1920x1080", "-depth", "8", "rgba:" + raw, "-quality", "65", raw + ".png"], check=True)
    times.append((time.perf_counter() - start) * 1000)
print(f"ImageMagick convert of the same pixels to PNG (-quality 65, 10 runs, ms): median={statistics.median(times):.1f} min={min(times):.1f}")
PY
echo "load at the end $(cut -d' ' -f1 /proc/loadavg)"
