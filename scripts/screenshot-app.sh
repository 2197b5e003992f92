#!/usr/bin/env bash
# Takes a screenshot of pivra_app running on a virtual display: the island at
# the top and the settings window brought up by a second start; with --cards,
# three cards of different templates posted one by one to the local API, and
# the island as each of them peeks, one above the other in the picture.
#
#   scripts/screenshot-app.sh [--cards] [output.png]  (default: build/pivra-screenshot.png)
#
# Uses a fresh data folder, so the application shows its defaults. PIVRA_APP
# names the program to run (default: build/app/pivra_app, built when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cards=""
if [[ "${1:-}" == "--cards" ]]; then
  cards="--cards"
  shift
fi
output="$(realpath -m "${1:-$root/build/pivra-screenshot.png}")"
app="${PIVRA_APP:-$root/build/app/pivra_app}"

if [[ -z "${PIVRA_SCREENSHOT_ON_DISPLAY:-}" ]]; then
  if [[ ! -x "$app" ]]; then
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
    cmake --build "$root/build" --target pivra_app
  fi
  export PIVRA_APP="$app"
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PIVRA_SCREENSHOT_ON_DISPLAY=1 bash "$0" $cards "$output"
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
export PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1
if [[ -n "$cards" ]]; then
  # The tour's invitation would take the island's place: the cards are shown as after it.
  mkdir -p "$PIVRA_DATA_DIR"
  echo '{"tour_done": true}' >"$PIVRA_DATA_DIR/settings.json"
fi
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

source "$root/scripts/app-log.sh"

# One card to the local API, as any program would post it.
post_card() {
  curl --silent --show-error --fail --max-time 5 -X POST "http://127.0.0.1:$port/v1/activities" \
    -H "Authorization: Bearer $token" -H "Content-Type: application/json" --data "$1" >/dev/null
}

wait_for "[pivra] page ready: island"
mkdir -p "$(dirname "$output")"
if [[ -n "$cards" ]]; then
  wait_for "[pivra] local API listening on"
  wait_for "[pivra] command list_activities from island: replied"
  port="$(sed -n 's/.*"port": \([0-9]*\).*/\1/p' "$PIVRA_DATA_DIR/api.json")"
  token="$(sed -n 's/.*"token": "\([0-9a-f]*\)".*/\1/p' "$PIVRA_DATA_DIR/api.json")"
  ends_at=$(( $(date +%s) * 1000 + 754000 ))
  # The island shows each new card for a moment: one picture per card, of
  # the top of the island window (760 by 340 at the top centre of the screen).
  shots=()
  shoot() {
    local count
    count=$(grep -cF "[pivra] event activities to island" "$work/app.log" || true)
    post_card "$1"
    for _ in $(seq 1 50); do
      if (( $(grep -cF "[pivra] event activities to island" "$work/app.log" || true) > count )); then break; fi
      sleep 0.1
    done
    sleep 1.2
    shots+=("$work/card-${#shots[@]}.png")
    import -window root -crop 760x130+260+0 +repage "${shots[-1]}"
  }
  shoot '{"id":"build","source":"ci","title":"Building pivra","subtitle":"Compiling 128 of 240","icon":"builtin:rocket","template":"progress","progress":0.53}'
  shoot '{"id":"tea","source":"timer","title":"Tea","subtitle":"Green, 3 minutes","icon":"builtin:timer","template":"countdown","ends_at":'"$ends_at"'}'
  shoot '{"id":"deploy","source":"ci","title":"Deploy finished","subtitle":"All checks passed","state":"success","priority":"high","icon":"builtin:check","actions":[{"id":"open","label":"Open site","url":"https://example.com/"},{"id":"ok","label":"Dismiss","dismiss":true}]}'
  convert "${shots[@]}" -append "$output"
else
  wait_for "[pivra] page ready: settings"
  "$app" >/dev/null 2>&1   # a second start shows the settings window of the first
  wait_for "[pivra] second start"
  sleep 1.5
  import -window root "$output"
fi
echo "$output"
