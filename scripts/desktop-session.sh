# Sourced by the benchmark scripts that run the whole program: a private
# virtual display with a window manager, and pivra_app on it with a fresh
# data folder. Every process runs in a process group of its own and is killed,
# with the work folder, when the script exits.
#   start_desktop                 sets work, DISPLAY and a private session
#                                 bus (DBUS_SESSION_BUS_ADDRESS); the screen
#                                 is DESKTOP_SCREEN (default 1280x800)
#   start_app BUILD [DATA]        sets app (its pid) and app_log; DATA is a
#                                 data folder prepared beforehand
#   wait_for COMMAND              a command that must succeed within 60 s
#   start_session_bus, start_sound_server, start_paused_player,
#   start_playing_player          the services the tests use, for pivra_app
#                                 started afterwards
#   thread_of PID NAME            the /proc task folder of a named thread
#   start_forecast_service        a loopback forecast service; sets
#                                 PIVRA_FORECAST_URL
#   make_downloads_folder DIR N   a folder of N empty pictures

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
session_pids=()
end_session() {
  for pid in "${session_pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end_session EXIT

wait_for() {
  for _ in $(seq 1 600); do
    if eval "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "gave up waiting for: $1" >&2
  exit 1
}

# In the background, in a process group of its own.
start_in_group() {
  local log="$1"
  shift
  set -m
  "$@" >"$log" 2>&1 &
  session_pids+=($!)
  disown
  set +m
}

start_desktop() {
  set -m
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${DESKTOP_SCREEN:-1280x800}x24" 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  session_pids+=($!)
  disown
  set +m
  wait_for "[[ -s '$work/display' ]]"
  export DISPLAY=":$(head -n1 "$work/display")"
  start_in_group "$work/openbox.log" openbox --sm-disable
  wait_for "xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA | grep -q '_NET_WORKAREA(CARDINAL)'"
  # Without a bus of their own the desktop libraries launch one for the
  # display, and it outlives the session.
  start_session_bus
}

start_app() {
  local build="$1"
  local data="${2:-$work/data}"
  app_log="$work/app-$RANDOM.log"
  PIVRA_DATA_DIR="$data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1 \
    start_in_group "$app_log" "$build/app/pivra_app"
  app="${session_pids[-1]}"
  wait_for "grep -q 'command get_settings from island: replied' '$app_log'"
}

# A private session bus, one per session: sets DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  [[ -s "$work/bus" ]] && return
  set -m
  dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile --print-address=3 \
    "--address=unix:dir=$work" 3>"$work/bus" >"$work/dbus.log" 2>&1 &
  session_pids+=($!)
  disown
  set +m
  wait_for "[[ -s '$work/bus' ]]"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
}

# pulseaudio with a null sink and a null source as the defaults: sets
# PULSE_SERVER.
start_sound_server() {
  mkdir -p "$work/pulse/runtime" "$work/pulse/home"
  start_in_group "$work/pulse.log" env XDG_RUNTIME_DIR="$work/pulse/runtime" HOME="$work/pulse/home" \
    DBUS_SESSION_BUS_ADDRESS= DISPLAY= \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    -L "module-null-sink sink_name=bench_sink" -L "module-null-source source_name=bench_source"
  export PULSE_SERVER="unix:$work/pulse/native"
  wait_for "pactl info"
  pactl set-default-sink bench_sink
  pactl set-default-source bench_source
}

# mpv with its MPRIS plug-in on the session bus, paused (or playing, looped)
# on a tagged track of silence (ten minutes).
start_paused_player() { start_player --pause; }
start_playing_player() { start_player --loop-file=inf; }
start_player() {
  python3 - "$work/track.wav" <<'PY'
import struct, sys
def chunk(name, body):
    return name + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
info = b'INFO' + chunk(b'INAM', b'Idle Song\0') + chunk(b'IART', b'Idle Artist\0') + chunk(b'IPRD', b'Idle Album\0')
body = b'WAVE' + chunk(b'fmt ', struct.pack('<HHIIHH', 1, 1, 8000, 16000, 2, 16)) + chunk(b'LIST', info) \
    + chunk(b'data', bytes(16000 * 600))
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
  start_in_group "$work/mpv.log" mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --no-video --ao=null \
    --no-terminal "$1" "$work/track.wav"
  wait_for "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.mpris.MediaPlayer2.mpv | grep -q true"
}

# A power-supply tree with one battery at 80 % on mains: sets
# PIVRA_TEST_SYS_ROOT.
start_power_supplies() {
  local supplies="$work/sys/class/power_supply"
  mkdir -p "$supplies/BAT0" "$supplies/AC"
  printf 'Battery\n' >"$supplies/BAT0/type"
  printf '1\n' >"$supplies/BAT0/present"
  printf '80\n' >"$supplies/BAT0/capacity"
  printf 'Charging\n' >"$supplies/BAT0/status"
  printf 'Mains\n' >"$supplies/AC/type"
  printf '1\n' >"$supplies/AC/online"
  export PIVRA_TEST_SYS_ROOT="$work/sys"
}

# BlueZ's stand-in on the session bus, which then stands for the system bus
# too, with a paired headset that is connected and reports 70 %: sets
# DBUS_SYSTEM_BUS_ADDRESS.
start_bluez_with_headset() {
  export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
  start_in_group "$work/bluez.log" /usr/bin/python3 -m dbusmock --system --template bluez5
  local call="gdbus call --address $DBUS_SYSTEM_BUS_ADDRESS --dest org.bluez"
  wait_for "$call --object-path /org/bluez --method org.bluez.Mock.AddAdapter hci0 pc"
  $call --object-path /org/bluez --method org.bluez.Mock.AddDevice hci0 11:22:33:44:55:66 Headset >/dev/null
  $call --object-path /org/bluez --method org.bluez.Mock.PairDevice hci0 11:22:33:44:55:66 2360324 >/dev/null
  $call --object-path /org/bluez/hci0/dev_11_22_33_44_55_66 --method org.freedesktop.DBus.Mock.AddProperties \
    org.bluez.Battery1 "{'Percentage': <byte 70>}" >/dev/null
  $call --object-path /org/bluez --method org.bluez.Mock.ConnectDevice hci0 11:22:33:44:55:66 >/dev/null
}

# Answers every forecast query with one reply (20.5 degrees, partly cloudy);
# requests are logged to $work/forecast.log.
start_forecast_service() {
  mkdir -p "$work/forecast/v1"
  printf '%s' '{"current":{"temperature_2m":20.5,"weather_code":2,"is_day":1},"daily":{"temperature_2m_max":[24],"temperature_2m_min":[11]}}' \
    >"$work/forecast/v1/forecast"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  start_in_group "$work/forecast.log" python3 -m http.server --bind 127.0.0.1 --directory "$work/forecast" "$port"
  export PIVRA_FORECAST_URL="http://127.0.0.1:$port"
  wait_for "python3 -c 'import urllib.request; urllib.request.urlopen(\"$PIVRA_FORECAST_URL/v1/forecast\")'"
}

make_downloads_folder() {
  mkdir -p "$1"
  python3 - "$1" "$2" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], f"photo-{i:05d}.jpg"), "wb").close()
PY
}

thread_of() {
  local task
  for task in /proc/"$1"/task/*; do
    if [[ "$(cat "$task/comm")" == "$2" ]]; then
      echo "$task"
      return 0
    fi
  done
  echo "no $2 thread" >&2
  exit 1
}
