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
SECONDS_IDLE="${SECONDS_IDLE:-60}"
ROUNDS="${ROUNDS:-1}"
source "$root/scripts/app-on-display.sh"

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
