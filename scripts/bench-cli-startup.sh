#!/usr/bin/env bash
# Start-up time of `pivra` beside `true` (the floor: starting any process)
# and `curl --version` (a typical C command-line tool). pivra should stay
# within about 2 ms of `true`.
#   scripts/bench-cli-startup.sh            # builds pivra in build-bench (Release)
#   PIVRA=path/to/pivra scripts/bench-cli-startup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${PIVRA:-}" ]]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-bench --target pivra >/dev/null
  PIVRA=build-bench/cli/pivra
fi

echo "shared libraries loaded by $PIVRA:"
ldd "$PIVRA" | sed 's/^/  /'
echo

hyperfine --shell=none --warmup 50 --runs "${RUNS:-500}" \
  --command-name 'true' 'true' \
  --command-name 'pivra --version' "$PIVRA --version" \
  --command-name 'pivra push --help' "$PIVRA push --help" \
  --command-name 'curl --version' 'curl --version'
