#!/usr/bin/env bash
# Round trips of quick page commands while saves are out: the island page of a real pivra_app
# (on a virtual display) sends 50 notes_save calls of a growing note without waiting for their
# replies and, right after them, while they are out, times one get_settings, or one press on a
# card (invoke_action); once the saves have answered the next round starts. 100 rounds of each.
#
#   scripts/bench-page-calls.sh   # builds pivra_app and pivra in build-bench (Release);
#                                 # PIVRA_APP and PIVRA_CLI name others
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${PIVRA_CLI:-$root/build-bench/cli/pivra}"
if [[ -z "${PIVRA_BENCH_ON_DISPLAY:-}" && -z "${PIVRA_CLI:-}" ]]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-bench" --target pivra >/dev/null
fi
export PIVRA_CLI="$cli"
source "$root/scripts/app-on-display.sh"

wait_for "[pivra] command event:listen from island: replied"
pushed="$("$cli" push "Bench card" --id bench-card -a Approve --json)"
action="$(python3 -c 'import json, sys; print(json.load(sys.stdin)["actions"][0]["id"])' <<<"$pushed" 2>/dev/null || true)"
if [[ -z "$action" ]]; then
  echo "the card was not pushed: $pushed" >&2
  exit 1
fi

echo 'island { const report = (t) => window.__PIVRA__.invoke("e2e " + t).catch(() => {});
const invoke = window.__PIVRA__.invoke;
const timed = async (times, name, args) => {
  const start = performance.now();
  await invoke(name, args).catch(() => {});
  times.push(performance.now() - start);
};
const figures = (times) => {
  times.sort((a, b) => a - b);
  return `p50=${times[49].toFixed(1)} p99=${times[98].toFixed(1)} max=${times[99].toFixed(1)}`;
};
invoke("notes_save", { id: null, text: "n" }).then(async (note) => {
  const settings = [];
  const presses = [];
  for (let round = 0; round < 200; round++) {
    const saves = [];
    for (let i = 0; i < 50; i++) saves.push(invoke("notes_save", { id: note.id, text: "note ".repeat(round + i + 1) }));
    if (round % 2 === 0) {
      await timed(settings, "get_settings", {});
    } else {
      await timed(presses, "invoke_action", { activityId: "bench-card", actionId: "'"$action"'" });
    }
    await Promise.all(saves);
  }
  report(`quick settings ${figures(settings)} press ${figures(presses)} done`);
}); }' | tr '\n' ' ' >&3
echo >&3
wait_for "command e2e quick "
sed -n 's/.*command e2e quick settings \(.*\) press \(.*\) done from island.*/get_settings round trip with 50 notes_save out (ms): \1\ncard press round trip with 50 notes_save out (ms): \2/p' "$work/app.log"
