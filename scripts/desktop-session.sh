# Sourced by the benchmark scripts that run the whole program: a private
# virtual display with a window manager, and pivra_app on it with a fresh
# data folder. Every process runs in a process group of its own and is killed,
# with the work folder, when the script exits.
#   start_desktop                 sets work and DISPLAY
#   start_app BUILD [DATA]        sets app (its pid) and app_log; DATA is a
#                                 data folder prepared beforehand
#   wait_for COMMAND              a command that must succeed within 60 s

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
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  session_pids+=($!)
  disown
  set +m
  wait_for "[[ -s '$work/display' ]]"
  export DISPLAY=":$(head -n1 "$work/display")"
  start_in_group "$work/openbox.log" openbox --sm-disable
  wait_for "xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA | grep -q '_NET_WORKAREA(CARDINAL)'"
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
