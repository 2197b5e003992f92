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

data_dir=$(mktemp -d)
fifo="$data_dir/host-input"
mkfifo "$fifo"
PIVRA_DATA_DIR="$data_dir" "$BUILD/app/api/pivra_test_host" <"$fifo" >"$data_dir/host-output" &
host_pid=$!
exec 3>"$fifo"  # keeps the host's standard input open until the end
cleanup() {
  echo stop >&3 || true
  exec 3>&-
  wait "$host_pid" 2>/dev/null || true
  rm -rf "$data_dir"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [[ -s "$data_dir/host-output" ]] && break
  sleep 0.05
done
url=$(head -n1 "$data_dir/host-output" | cut -d' ' -f1)
token=$(sed -n 's/.*"token": *"\([0-9a-f]*\)".*/\1/p' "$data_dir/api.json")
[[ "$url" == http://* && -n "$token" ]] || { echo "the test host did not start" >&2; exit 1; }

body='{"id":"bench","source":"cli","title":"Bench"}'
echo "pivra: $BUILD/cli/pivra ($(ldd "$BUILD/cli/pivra" | wc -l) shared objects), curl: $(command -v curl)"
echo "host: $url, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg)"

export PIVRA_DATA_DIR="$data_dir"
hyperfine --shell=none --warmup 30 --runs "$RUNS" \
  --command-name 'pivra push' "$BUILD/cli/pivra push Bench --id bench" \
  --command-name 'curl POST' \
  "curl -s -o /dev/null -X POST -H 'Authorization: Bearer $token' -H 'Content-Type: application/json' --data-raw '$body' $url/v1/activities"
