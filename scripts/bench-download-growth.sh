#!/usr/bin/env bash
# What a download in progress costs pivra_app: a .crdownload in the Downloads
# folder (beside 20,000 other files) growing at 10 MB/s for 20 s in 64 KiB
# writes. CPU % of one core of the whole of pivra_app and of the thread
# "pivra-downloads", beside the same 20 s at rest just before. Aim: the
# download adds under 1 % of one core. (The providers at rest: bench-idle.sh
# downloads-weather.)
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
mkdir -p "$work/data"
start_app "$BUILD" "$work/data"
sleep 5  # start-up settles

ticks_of() {  # CPU ticks of the threads named $1, or of all of pivra_app
  local sum=0
  for task in /proc/"$app"/task/*; do
    if [[ -z "${1:-}" || "$(cat "$task/comm" 2>/dev/null)" == "$1" ]]; then
      sum=$((sum + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat" 2>/dev/null || echo 0)))
    fi
  done
  echo "$sum"
}
hz=$(getconf CLK_TCK)
percent() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.3f", 100 * t / hz / 20 }'; }

echo "pivra_app ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)); Downloads holds 20,000 files"
a0=$(ticks_of); d0=$(ticks_of pivra-downloads)
sleep 20
a1=$(ticks_of); d1=$(ticks_of pivra-downloads)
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
a2=$(ticks_of); d2=$(ticks_of pivra-downloads)
echo "20 s at rest:            pivra_app $(percent $((a1 - a0))) %, pivra-downloads $(percent $((d1 - d0))) % of one core"
echo "20 s, growing download:  pivra_app $(percent $((a2 - a1))) %, pivra-downloads $(percent $((d2 - d1))) % of one core"
echo "added by the download:   $(percent $((a2 - a1 - (a1 - a0)))) % of one core (aim: under 1 %)"
