#!/usr/bin/env bash
# The clipboard's figures in one run: a 3 MiB text read through INCR beside
# `xclip -o` reading the same owner, a recorded copy into a full history
# (written and handed to the pages' hook), and the idle CPU of pivra_app over
# IDLE_SECONDS with the clipboard feature on beside off.
#   scripts/bench-clipboard.sh          (BUILD=build-bench, IDLE_SECONDS=60)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
IDLE_SECONDS="${IDLE_SECONDS:-60}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target clipboard_bench pivra_app >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== our layer (Google Benchmark)"
"$BUILD/app/clipboard/clipboard_bench" --benchmark_min_time=2 2>/dev/null | grep -E "^BM_|^Benchmark"

# A private display for xclip and for the application.
exec 3> "$work/display"
setsid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

echo "== xclip -o of the same 3 MiB text"
head -c 3145728 /dev/zero | tr '\0' 'b' | setsid xclip -quiet -selection clipboard -i > /dev/null 2>&1 &
pids+=($!)
sleep 1
hyperfine --warmup 3 --runs 30 --style basic 'xclip -selection clipboard -o > /dev/null' 2>/dev/null | grep -E "Time|Range"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
idle_cpu() {
  local feature="$1" data="$work/data-$1" run="$work/run-$1"
  mkdir -p "$data" "$run" && chmod 700 "$run"
  echo "{\"features\":{\"clipboard\":$feature}}" > "$data/settings.json"
  PIVRA_DATA_DIR="$data" XDG_RUNTIME_DIR="$run" setsid "$BUILD/app/pivra_app" > "$work/app-$feature.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  sleep 15  # start-up and page loads settle
  local before after hz
  before=$(cpu_ticks "$pid")
  sleep "$IDLE_SECONDS"
  after=$(cpu_ticks "$pid")
  hz=$(getconf CLK_TCK)
  kill -- "-$pid" 2>/dev/null || kill "$pid"
  awk -v t=$((after - before)) -v hz="$hz" -v s="$IDLE_SECONDS" -v f="$feature" \
    'BEGIN { printf "idle CPU, clipboard %-5s %6.3f%% of one core (%d ticks in %d s)\n", f, 100 * t / hz / s, t, s }'
}
echo "== pivra_app idle over $IDLE_SECONDS s"
idle_cpu false
idle_cpu true
