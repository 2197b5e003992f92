#!/usr/bin/env bash
# What the whole application costs while nobody looks: a real pivra_app on a virtual display
# shows its settings window, goes to one section, hides the window, and its CPU time (pivra_app
# and every process it started, the pages' web processes among them, read from /proc) is
# measured over a quiet interval. The Focus section, whose figures reload on a timer while it
# is shown, beside General, in the same run and alternating. Aim: equal within noise.
#
#   scripts/bench-settings-idle.sh   # builds pivra_app in build-bench (Release); PIVRA_APP names another
#   SECONDS_IDLE=60 ROUNDS=2 scripts/bench-settings-idle.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${PIVRA_APP:-$root/build-bench/app/pivra_app}"
SECONDS_IDLE="${SECONDS_IDLE:-60}"
ROUNDS="${ROUNDS:-1}"

if [[ -z "${PIVRA_BENCH_ON_DISPLAY:-}" ]]; then
  if [[ -z "${PIVRA_APP:-}" ]]; then
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-bench" --target pivra_app >/dev/null
  fi
  export PIVRA_APP="$app"
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PIVRA_BENCH_ON_DISPLAY=1 bash "$0"
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
mkfifo "$work/stdin"
export PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1 PIVRA_TEST_PAGE_SCRIPTS=1
app_group=""
wm=""
cleanup() {
  if [[ -n "$app_group" ]]; then kill -KILL -- "-$app_group" 2>/dev/null || true; fi
  if [[ -n "$wm" ]]; then kill "$wm" 2>/dev/null || true; fi
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

set -m
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
"$app" <"$work/stdin" >"$work/app.log" 2>&1 &
app_group=$!
set +m
exec 3>"$work/stdin"

source "$root/scripts/app-log.sh"

source "$root/scripts/app-cpu.sh"

wait_for "[pivra] page ready: settings"
wait_for "[pivra] command get_settings from settings: replied"

shown=0
# Shows the window with `section` current, then hides it; reports through the unknown command
# "e2e <text>", which the trace shows.
show_then_hide() {
  local section="$1"
  shown=$((shown + 1))
  "$app" >/dev/null 2>&1   # a second start shows the settings window
  echo "settings { const report = (t) => window.__PIVRA__.invoke('e2e ' + t).catch(() => {});
const go = () => {
  if (document.visibilityState !== 'visible') return setTimeout(go, 100);
  document.querySelector('.nav-entry[data-section=$section]').click();
  setTimeout(() => { report('$section current $shown'); window.__PIVRA__.invoke('window:hide'); }, 3000);
};
go(); }" | tr '\n' ' ' >&3
  echo >&3
  wait_for "[pivra] command e2e $section current $shown"
  sleep 2  # let the hidden window settle
}

measure() {
  local section="$1" before after
  show_then_hide "$section"
  before=$(app_ticks "$app_group")
  sleep "$SECONDS_IDLE"
  after=$(app_ticks "$app_group")
  printf '%-8s hidden: %s\n' "$section" "$(cpu_share $((after - before)) "$SECONDS_IDLE")"
}

echo "whole application idle with the settings window hidden ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
for _ in $(seq 1 "$ROUNDS"); do
  measure focus
  measure general
done
echo "load at the end $(cut -d' ' -f1 /proc/loadavg)"
