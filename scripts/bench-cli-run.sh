#!/usr/bin/env bash
# `pivra run -- true` in one hyperfine run beside what it is measured against:
# against the API test host beside one `pivra push` (run posts a card, starts
# the child, then patches the card), and with no application (api.json
# missing) beside `true` alone; both of the latter go through `env` so they
# pay the same extra start. Aims: run within 2.5x of push; without the
# application within 2 ms of `true`.
#   scripts/bench-cli-run.sh               # builds in build-bench (Release)
#   BUILD=build-x RUNS=300 scripts/bench-cli-run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
RUNS="${RUNS:-500}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra pivra_test_host >/dev/null

source scripts/bench-test-host.sh
start_test_host "$BUILD"
no_app="$data_dir/no-app"
mkdir -p "$no_app"

pivra="$BUILD/cli/pivra"
echo "pivra: $pivra, true: $(command -v true)"
echo "host: $url, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg)"

export PIVRA_DATA_DIR="$data_dir"
hyperfine --shell=none --warmup 30 --runs "$RUNS" \
  --command-name 'pivra run -- true (test host)' "$pivra run -- true" \
  --command-name 'pivra push (test host)' "$pivra push Bench --id bench" \
  --command-name 'pivra run -- true (no application)' "env PIVRA_DATA_DIR=$no_app $pivra run -- true" \
  --command-name 'true' "env PIVRA_DATA_DIR=$no_app true"
