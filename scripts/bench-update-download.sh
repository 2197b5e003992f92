#!/usr/bin/env bash
# The update download path (http_agent streaming through the ".part" file)
# beside `curl -o`, fetching the same 200 MiB file from the same loopback
# HTTPS test server in one hyperfine run, then the download path's peak RSS
# before and after one download. Aims: at least 90% of curl's throughput;
# peak RSS grows by under 8 MiB.
#   scripts/bench-update-download.sh                 # builds in build-bench (Release)
#   BUILD=build-x RUNS=5 BYTES=104857600 scripts/bench-update-download.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
RUNS="${RUNS:-8}"
BYTES="${BYTES:-209715200}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_https_serve pivra_update_download_probe >/dev/null

out_dir="$(mktemp -d)"
coproc SERVER { exec "$BUILD/core/testing/pivra_https_serve" --bytes "$BYTES"; }
trap 'exec {SERVER[1]}>&-; wait "$SERVER_PID" 2>/dev/null; rm -rf "$out_dir"' EXIT
read -r url ca <&"${SERVER[0]}"

probe="$BUILD/app/updates/pivra_update_download_probe --url $url --ca $ca --size $BYTES"
echo "file: $BYTES bytes at $url; curl: $(curl --version | head -1 | cut -d' ' -f1-2)"
echo "$(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg)"

hyperfine --shell=none --warmup 1 --runs "$RUNS" --export-json "$out_dir/runs.json" \
  --command-name 'update download' "$probe" \
  --command-name 'curl -o' "curl -s --fail --cacert $ca -o $out_dir/curl.bin $url"

python3 - "$out_dir/runs.json" "$BYTES" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
size = int(sys.argv[2])
mib = size / 1048576
speed = {r["command"]: mib / r["median"] for r in runs}
ours, curl = speed["update download"], speed["curl -o"]
print(f"median throughput: update download {ours:.0f} MiB/s, curl -o {curl:.0f} MiB/s "
      f"-> {100 * ours / curl:.0f}% of curl (aim: at least 90%)")
PY

read -r seconds bytes before after < <($probe)
echo "peak RSS of the download path: $before KiB before, $after KiB after -> grows by $((after - before)) KiB" \
     "(aim: under 8192 KiB)"
