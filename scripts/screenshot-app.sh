#!/usr/bin/env bash
# Takes a screenshot of pivra_app running on a virtual display: the island at
# the top and the settings window brought up by a second start.
#
#   scripts/screenshot-app.sh [output.png]     (default: build/pivra-screenshot.png)
#
# Uses a fresh data folder, so the application shows its defaults. PIVRA_APP
# names the program to run (default: build/app/pivra_app, built when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="$(realpath -m "${1:-$root/build/pivra-screenshot.png}")"
app="${PIVRA_APP:-$root/build/app/pivra_app}"

if [[ -z "${PIVRA_SCREENSHOT_ON_DISPLAY:-}" ]]; then
  if [[ ! -x "$app" ]]; then
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
    cmake --build "$root/build" --target pivra_app
  fi
  export PIVRA_APP="$app"
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PIVRA_SCREENSHOT_ON_DISPLAY=1 bash "$0" "$output"
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
export PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1
app_group=""
cleanup() {
  if [[ -n "$app_group" ]]; then kill -KILL -- "-$app_group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Job control puts the application in a process group of its own, so that
# the clean-up ends it together with its web processes.
set -m
"$app" >"$work/app.log" 2>&1 &
app_group=$!
set +m

wait_for() {
  for _ in $(seq 1 600); do
    if grep -qF "$1" "$work/app.log"; then return 0; fi
    if ! kill -0 "$app_group" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "pivra_app did not report: $1" >&2
  cat "$work/app.log" >&2
  exit 1
}

wait_for "[pivra] page ready: island"
wait_for "[pivra] page ready: settings"
"$app" >/dev/null 2>&1   # a second start shows the settings window of the first
wait_for "[pivra] second start"
sleep 1.5
mkdir -p "$(dirname "$output")"
import -window root "$output"
echo "$output"
