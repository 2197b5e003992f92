#!/usr/bin/env bash
# The tray panel as a person opens it: a real pivra_app on a virtual display with a tray host
# (trayer); 20 right clicks on the icon by xdotool, each timed from the click to the panel's last
# window:set_size (the window at its final height) in the trace, p50 and p99; beside it, in the
# same run, 20 round trips of a trivial command (get_phone_live) from the panel's page. Then the
# whole application's CPU time (pivra_app and every process below it) over an idle interval with
# the tour done and the panel hidden. Aims: p99 under 100 ms; idle no higher than before.
#
#   scripts/bench-tray-panel.sh   # builds pivra_app in build-bench (Release); PIVRA_APP names another
#   SECONDS_IDLE=60 CLICKS=20 scripts/bench-tray-panel.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_IDLE="${SECONDS_IDLE:-60}"
CLICKS="${CLICKS:-20}"

# A tray host for the icon, and settings with the tour done so the island shows no invitation.
before_app() {
  sleep 1
  trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
  helper_pids+=($!)
  echo '{"tour_done": true}' >"$work/data/settings.json"
}
source "$root/scripts/app-on-display.sh"

wait_for "[pivra] tray icon: embedded"
wait_for "[pivra] command get_settings from tray-menu: replied"
wait_for "[pivra] command get_settings from island: replied"

echo "tray panel on a virtual display with trayer ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"
python3 - "$work/app.log" "$CLICKS" <<'PY'
import os, re, subprocess, sys, time

log_path, clicks = sys.argv[1], int(sys.argv[2])
host = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "trayer"], capture_output=True, text=True).stdout.split()[0]
geometry = dict(line.split("=") for line in subprocess.run(
    ["xdotool", "getwindowgeometry", "--shell", host], capture_output=True, text=True).stdout.split())
x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
y = int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2
log = os.open(log_path, os.O_RDONLY)
offset = os.fstat(log).st_size

def lines_for(seconds):
    """Yields (time, line) of new trace lines until `seconds` have passed."""
    global offset
    end = time.perf_counter() + seconds
    pending = b""
    while time.perf_counter() < end:
        chunk = os.pread(log, 65536, offset)
        if not chunk:
            time.sleep(0.0005)
            continue
        offset += len(chunk)
        pending += chunk
        *whole, pending = pending.split(b"\n")
        now = time.perf_counter()
        for line in whole:
            yield now, line.decode(errors="replace")

SIZED = "command window:set_size from tray-menu: replied"
times = []
attempts = 0
while len(times) < clicks:
    attempts += 1
    if attempts > 3 * clicks:
        sys.exit(f"only {len(times)} of {attempts - 1} right clicks showed the panel")
    start = time.perf_counter()
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], check=True)
    last = None
    for at, line in lines_for(1.0):
        if SIZED in line:
            last = at
    if last is not None:
        times.append((last - start) * 1000)
    # Tab puts the first row in focus (no row has it when the panel opens) and
    # Escape then hides the panel; the icon ignores clicks for a moment after
    # the panel hides.
    subprocess.run(["xdotool", "key", "Tab", "Escape"], check=True)
    for at, line in lines_for(0.8):
        pass

times.sort()
pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
print(f"right click to the panel's final size ({clicks} of {attempts} clicks, ms): p50={pick(0.5):.1f} p99={pick(0.99):.1f} max={times[-1]:.1f}")
PY

echo 'tray-menu { const report = (t) => window.__PIVRA__.invoke("e2e " + t).catch(() => {});
(async () => { const times = [];
for (let i = 0; i < 20; i++) { const s = performance.now(); await window.__PIVRA__.invoke("get_phone_live"); times.push(performance.now() - s); }
times.sort((a, b) => a - b);
report(`round trips p50=${times[10].toFixed(1)} p99=${times[19].toFixed(1)}`); })(); }' | tr '\n' ' ' >&3
echo >&3
wait_for "command e2e round trips"
sed -n 's/.*command e2e round trips \(.*\) from tray-menu.*/get_phone_live round trip from the panel (20 calls, ms): \1/p' "$work/app.log"

sleep 2
before=$(app_ticks "$app_group")
sleep "$SECONDS_IDLE"
after=$(app_ticks "$app_group")
echo "whole application idle, tour done, panel hidden: $(cpu_share $((after - before)) "$SECONDS_IDLE")"
echo "load at the end $(cut -d' ' -f1 /proc/loadavg)"
