#!/usr/bin/env bash
# One `pivra agent-hook claude` run for a PreToolUse event beside `curl`
# making one POST to the same API test host, in one hyperfine run. The hook
# reads the session card, deletes the ask card and posts the working card
# (three requests) where curl makes one. Aim: the hook within 2x of curl.
#   scripts/bench-agent-hook.sh               # builds in build-bench (Release)
#   BUILD=build-x RUNS=300 scripts/bench-agent-hook.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
RUNS="${RUNS:-300}"
FIXTURE=../shared/fixtures/agent-payloads/claude-PreToolUse.json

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

# The payload goes in as the PAYLOAD argument: hyperfine runs without a shell.
payload=$(tr -d '\n' <"$FIXTURE")
[[ "$payload" != *"'"* ]] || { echo "the payload must not hold a single quote" >&2; exit 1; }
# The card the hook posts for this event, for curl to post alike.
body='{"id":"agent.claude.9af517fde994","source":"claude-code","title":"shop","subtitle":"Claude · Running rm -rf build","icon":"builtin:bot","template":"progress","state":"active","priority":"normal","started_at":1700000000000,"ttl":21600.0}'

echo "pivra: $BUILD/cli/pivra ($(ldd "$BUILD/cli/pivra" | wc -l) shared objects), curl: $(command -v curl)"
echo "host: $url, $(nproc) CPUs, load average $(cut -d' ' -f1 /proc/loadavg)"

export PIVRA_DATA_DIR="$data_dir"
hyperfine --shell=none --warmup 20 --runs "$RUNS" \
  --command-name 'pivra agent-hook claude (PreToolUse)' "$BUILD/cli/pivra agent-hook claude '$payload'" \
  --command-name 'curl POST' \
  "curl -s -o /dev/null -X POST -H 'Authorization: Bearer $token' -H 'Content-Type: application/json' --data-raw '$body' $url/v1/activities"
