# Sourced by the benchmark scripts that drive a real pivra_app's pages on a
# virtual display, right after they set `root`. Unless PIVRA_APP names a
# program, builds pivra_app in build-bench (Release); then runs the script
# again under xvfb-run. There it starts openbox, runs the script's own
# `before_app` when it defines one (it may add pids to `helper_pids` and
# write into "$work/data"), and starts pivra_app with its trace, page scripts
# read from fd 3 and its output in "$work/app.log". Sets `app` (the program),
# `app_group` (its process group) and `work`; everything ends with the script.
# Also sources app-log.sh (wait_for) and app-cpu.sh.

app="${PIVRA_APP:-$root/build-bench/app/pivra_app}"

if [[ -z "${PIVRA_BENCH_ON_DISPLAY:-}" ]]; then
  if [[ -z "${PIVRA_APP:-}" ]]; then
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-bench" --target pivra_app >/dev/null
  fi
  export PIVRA_APP="$app"
  exec xvfb-run -a -s "-screen 0 1280x800x24" env PIVRA_BENCH_ON_DISPLAY=1 bash "$0" "$@"
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime" "$work/data"
mkfifo "$work/stdin"
export PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1 PIVRA_TEST_PAGE_SCRIPTS=1
app_group=""
helper_pids=()
end_app_on_display() {
  if [[ -n "$app_group" ]]; then kill -KILL -- "-$app_group" 2>/dev/null || true; fi
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap end_app_on_display EXIT

# A window manager maps and shows the windows as a desktop would.
openbox --sm-disable >/dev/null 2>&1 &
helper_pids+=($!)
if declare -F before_app >/dev/null; then before_app; fi
set -m
"$app" <"$work/stdin" >"$work/app.log" 2>&1 &
app_group=$!
set +m
exec 3>"$work/stdin"

source "$root/scripts/app-log.sh"
source "$root/scripts/app-cpu.sh"
