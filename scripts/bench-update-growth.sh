#!/usr/bin/env bash
# Memory of the island while its cards keep changing: 32 status cards, then
# ROUNDS rounds (default 60) in which each card is updated once, as a busy
# day of pushes does. After every round: PSS and anonymous PSS of the web
# process that draws the island and of the whole tree (pivra_app and every
# process below it); at the end the same after REST seconds (default 60)
# with nothing changing. Compare the anonymous figures: the file part is the
# libraries' pages, shared with whatever else runs on the machine. What it
# answers: whether the web process grows without end (something keeps every
# update) or levels off (the engine's collections come late, then catch up).
#   scripts/bench-update-growth.sh     (BUILD=build-bench; NO_BUILD=1 uses BUILD as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
ROUNDS="${ROUNDS:-60}"
REST="${REST:-60}"
if [[ -z "${NO_BUILD:-}" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target pivra_app pivra >/dev/null
fi
source scripts/desktop-session.sh
start_desktop
mkdir -p "$work/data"
# A later run: the cards show, not the tour's invitation.
echo '{"tour_done": true}' >"$work/data/settings.json"
start_app "$BUILD" "$work/data"

pivra() { PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" "$BUILD/app/bin/pivra" "$@" >/dev/null; }

tree_of() {
  local pids=("$1") i=0
  while [[ $i -lt ${#pids[@]} ]]; do
    for child in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null || true); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
# PSS and anonymous PSS in KiB of the processes given
pss_kib() {
  for pid in "$@"; do cat /proc/"$pid"/smaps_rollup 2>/dev/null || true; done |
    awk '/^Pss:/ { p += $2 } /^Pss_Anon:/ { a += $2 } END { print p + 0, a + 0 }'
}
web_process() {
  for pid in $(tree_of "$app"); do
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == WebKitWebProces* ]] && { echo "$pid"; return; }
  done
}
sample() {
  local label="$1" web web_pss web_anon tree_pss tree_anon
  web=$(web_process)
  read -r web_pss web_anon <<<"$(pss_kib "$web")"
  read -r -a tree <<<"$(tree_of "$app")"
  read -r tree_pss tree_anon <<<"$(pss_kib "${tree[@]}")"
  awk -v l="$label" -v a="$web_pss" -v b="$web_anon" -v c="$tree_pss" -v d="$tree_anon" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN { printf "  %-10s %10.1f %10.1f %10.1f %10.1f %6s\n", l, a / 1024, b / 1024, c / 1024, d / 1024, load }'
}

for i in $(seq 1 32); do pivra push "Status $i" --id "status-$i" -s "nothing moves"; done
sleep 6  # the island has taken the list in, and any peek has ended
echo "32 status cards updated round after round ($(nproc) CPUs); MiB"
printf '  %-10s %10s %10s %10s %10s %6s\n' round "web PSS" "web anon" "tree PSS" "tree anon" load
sample 0
for round in $(seq 1 "$ROUNDS"); do
  for i in $(seq 1 32); do pivra push "Status $i" --id "status-$i" -s "update $round"; done
  sample "$round"
done
sleep "$REST"
sample "rest ${REST}s"
