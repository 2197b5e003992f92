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

source scripts/bench-test-host.sh
start_test_host "$BUILD"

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
