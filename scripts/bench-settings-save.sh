#!/usr/bin/env bash
# Round trips of save_settings as a dragged slider sends them: the settings page of a real
# pivra_app (on a virtual display, its window shown) sends 200 whole records, one every 16 ms
# without waiting for replies, and times each from the call to its reply. Then the island
# page saves one note the same way as it is typed: 200 notes_save calls of a growing text,
# one every 16 ms. Beside it, in the same run, 200 writes of the same bytes the way the
# settings file is replaced (write, fsync, rename, folder fsync) in the same data folder.
#
#   scripts/bench-settings-save.sh   # builds pivra_app in build-bench (Release); PIVRA_APP names another
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/app-on-display.sh"

wait_for "[pivra] page ready: settings"
wait_for "[pivra] command get_settings from settings: replied"
"$app" >/dev/null 2>&1   # a second start shows the settings window, as during a real drag
wait_for "[pivra] second start"
echo 'settings { const ask = () => document.visibilityState === "visible" ? window.__PIVRA__.invoke("e2e shown visible").catch(() => {}) : setTimeout(ask, 100); ask(); }' >&3
wait_for "[pivra] command e2e shown visible"

# The page reports through a call of the unknown command "e2e <text>", which the trace shows. It
# shows the Appearance section, where such a drag happens, and drags two sliders in turn: one
# the island only reads (hover delay) and one that changes every page's look (glow).
echo 'settings { const report = (t) => window.__PIVRA__.invoke("e2e " + t).catch(() => {});
document.querySelector(".nav-entry[data-section=appearance]").click();
const drag = async (stored, key, value) => {
  const times = [];
  const replies = [];
  for (let i = 0; i < 200; i++) {
    const record = { ...stored, appearance: { ...stored.appearance, [key]: value(i) } };
    const start = performance.now();
    replies.push(window.__PIVRA__.invoke("save_settings", { settings: record }).then(() => times.push(performance.now() - start)));
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await Promise.all(replies);
  times.sort((a, b) => a - b);
  report(`saves ${key} p50=${times[99].toFixed(1)} p99=${times[197].toFixed(1)} max=${times[199].toFixed(1)}`);
};
window.__PIVRA__.invoke("get_settings").then(async (stored) => {
  await drag(stored, "hover_delay_ms", (i) => 10 * (i % 100));
  await drag(stored, "glow", (i) => 1 + (i % 100));
}); }' | tr '\n' ' ' >&3
echo >&3
wait_for "command e2e saves glow"
sed -n 's/.*command e2e saves \([a-z_]*\) \(.*\) from settings.*/save_settings round trip from the page, dragging \1 (ms): \2/p' "$work/app.log"

echo 'island { const report = (t) => window.__PIVRA__.invoke("e2e " + t).catch(() => {});
window.__PIVRA__.invoke("notes_save", { id: null, text: "n" }).then(async (note) => {
  const times = [];
  const replies = [];
  for (let i = 0; i < 200; i++) {
    const start = performance.now();
    replies.push(window.__PIVRA__.invoke("notes_save", { id: note.id, text: "note ".repeat(i + 1) }).then(() => times.push(performance.now() - start)));
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await Promise.all(replies);
  times.sort((a, b) => a - b);
  report(`notes p50=${times[99].toFixed(1)} p99=${times[197].toFixed(1)} max=${times[199].toFixed(1)}`);
}); }' | tr '\n' ' ' >&3
echo >&3
wait_for "command e2e notes"
sed -n 's/.*command e2e notes \(.*\) from island.*/notes_save round trip from the page, typing a note (ms): \1/p' "$work/app.log"

python3 - "$PIVRA_DATA_DIR/settings.json" <<'PY'
import os, sys, time
path = sys.argv[1]
folder = os.path.dirname(path)
data = open(path, "rb").read()
tmp = path[: -len("json")] + "json.tmp"
times = []
for _ in range(200):
    start = time.perf_counter()
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
    os.write(fd, data)
    os.fsync(fd)
    os.close(fd)
    os.rename(tmp, path)
    dfd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(dfd)
    os.close(dfd)
    times.append((time.perf_counter() - start) * 1000)
times.sort()
print(f"settings.json write+fsync+rename (ms): p50={times[99]:.2f} p99={times[197]:.2f} max={times[199]:.2f}")
PY
