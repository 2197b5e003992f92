#!/usr/bin/env bash
# `pivra push` beside `curl` posting the same body to the same API test host,
# in one hyperfine run. Both replace the same activity, so the store stays
# the same size. Aim: `pivra push` no slower than curl.
#   scripts/bench-cli-push.sh               # builds in build-bench (Release)
#   BUILD=build-x RUNS=300 scripts/bench-cli-push.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
RUNS="${RUNS:-500}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra pivra_test_host >/dev/null

source scripts/bench-test-host.sh
start_test_host "$BUILD"

body='{"id":"bench","source":"cli","title":"Bench"}'
echo "pivra: $BUILD/cli/pivra ($(ldd "$BUILD/cli/pivra" | wc -l) shared objects), curl: $(command -v curl)"
echo "host: $url, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg)"

export PIVRA_DATA_DIR="$data_dir"
hyperfine --shell=none --warmup 30 --runs "$RUNS" \
  --command-name 'pivra push' "$BUILD/cli/pivra push Bench --id bench" \
  --command-name 'curl POST' \
  "curl -s -o /dev/null -X POST -H 'Authorization: Bearer $token' -H 'Content-Type: application/json' --data-raw '$body' $url/v1/activities"
