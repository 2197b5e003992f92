#!/usr/bin/env bash
# What recording a voice memo costs: a real pivra_app on a virtual display with a private sound
# server whose default source is a test tone. Over the same interval pivra_app records a memo
# and parecord records the same source into a WAV file twice: with its own default buffering and
# with the 20 ms fragments the recorder asks for. The recorder thread ("pivra-memo"), the whole
# application beside its own idle figure, and both parecords are measured from /proc. Before
# that, the idle application: the memo actions thread must not run at all.
# Aims: the recorder within 2x parecord; no CPU time on the memo threads while idle.
#
#   scripts/bench-memo.sh                 # builds pivra_app in build-bench (Release); PIVRA_APP names another
#   SECONDS_RECORDING=20 scripts/bench-memo.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_RECORDING="${SECONDS_RECORDING:-60}"

before_app() {
  mkdir -p "$work/pulse/runtime" "$work/pulse/home"
  XDG_RUNTIME_DIR="$work/pulse/runtime" HOME="$work/pulse/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes --use-pid-file=no -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    -L "module-sine-source source_name=tone rate=48000 frequency=440" >"$work/pulse/log" 2>&1 &
  helper_pids+=($!)
  export PULSE_SERVER="unix:$work/pulse/native"
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-source tone
  echo '{"tour_done": true}' >"$work/data/settings.json"
}
source "$root/scripts/app-on-display.sh"

# utime + stime of the threads of `pid` whose name is `name`.
thread_ticks() {
  local total=0 task
  for task in /proc/"$1"/task/*; do
    [[ "$(cat "$task/comm" 2>/dev/null)" == "$2" ]] || continue
    total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$task/stat")))
  done
  echo "$total"
}

wait_for "[pivra] command list_activities from island: replied"
sleep 3
echo "voice memo from a 48 kHz test tone ($(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg))"

idle_before=$(app_ticks "$app_group")
actions_before=$(thread_ticks "$app_group" pivra-memo-actions)
sleep "$SECONDS_RECORDING"
idle_ticks=$(( $(app_ticks "$app_group") - idle_before ))
actions_ticks=$(( $(thread_ticks "$app_group" pivra-memo-actions) - actions_before ))
printf '%-34s %s\n' "whole application, idle:" "$(cpu_share "$idle_ticks" "$SECONDS_RECORDING")"
printf '%-34s %s\n' "memo actions thread, idle:" "$(cpu_share "$actions_ticks" "$SECONDS_RECORDING")"

echo "island window.__PIVRA__.invoke('memo_toggle')" >&3
wait_for "[pivra] command memo_toggle from island: replied"
for _ in $(seq 1 100); do [[ "$(thread_ticks "$app_group" pivra-memo)" != 0 ]] && break; sleep 0.1; done
parecord -d tone --file-format=wav "$work/parecord.wav" &
parecord_pid=$!
helper_pids+=("$parecord_pid")
parecord -d tone --latency-msec=20 --file-format=wav "$work/parecord-20ms.wav" &
parecord_20ms_pid=$!
helper_pids+=("$parecord_20ms_pid")
sleep 1
app_before=$(app_ticks "$app_group")
recorder_before=$(thread_ticks "$app_group" pivra-memo)
parecord_before=$(app_ticks "$parecord_pid")
parecord_20ms_before=$(app_ticks "$parecord_20ms_pid")
sleep "$SECONDS_RECORDING"
app_ticks_recording=$(( $(app_ticks "$app_group") - app_before ))
recorder_ticks=$(( $(thread_ticks "$app_group" pivra-memo) - recorder_before ))
parecord_ticks=$(( $(app_ticks "$parecord_pid") - parecord_before ))
parecord_20ms_ticks=$(( $(app_ticks "$parecord_20ms_pid") - parecord_20ms_before ))
echo "island window.__PIVRA__.invoke('memo_toggle')" >&3
kill -INT "$parecord_pid" "$parecord_20ms_pid"

printf '%-34s %s\n' "recorder thread pivra-memo:" "$(cpu_share "$recorder_ticks" "$SECONDS_RECORDING")"
printf '%-34s %s\n' "parecord:" "$(cpu_share "$parecord_ticks" "$SECONDS_RECORDING")"
printf '%-34s %s\n' "parecord, 20 ms fragments:" "$(cpu_share "$parecord_20ms_ticks" "$SECONDS_RECORDING")"
printf '%-34s %s\n' "whole application, recording:" "$(cpu_share "$app_ticks_recording" "$SECONDS_RECORDING")"
awk -v r="$recorder_ticks" -v p="$parecord_ticks" -v q="$parecord_20ms_ticks" 'BEGIN {
  if (p > 0) printf "recorder / parecord: %.2f (aim: at most 2)\n", r / p; else print "parecord took no measurable time"
  if (q > 0) printf "recorder / parecord with 20 ms fragments: %.2f\n", r / q }'
echo "load at the end $(cut -d' ' -f1 /proc/loadavg)"
