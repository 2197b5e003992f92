# Sourced by the benchmark scripts: runs the API test host from a build
# folder for the rest of the script, on a fresh data folder.
#   start_test_host "$BUILD" [PREPARE]
# sets data_dir, url and token; the host is stopped and the folder removed
# when the script exits. PREPARE, a command, is run with the data folder
# before the host starts (for files the host reads at start-up).

start_test_host() {
  local build="$1" prepare="${2:-}"
  data_dir=$(mktemp -d)
  if [[ -n "$prepare" ]]; then "$prepare" "$data_dir"; fi
  local fifo="$data_dir/host-input"
  mkfifo "$fifo"
  PIVRA_DATA_DIR="$data_dir" "$build/app/test_host/pivra_test_host" <"$fifo" >"$data_dir/host-output" &
  host_pid=$!
  exec 3>"$fifo"  # keeps the host's standard input open until the end
  trap stop_test_host EXIT

  for _ in $(seq 100); do
    [[ -s "$data_dir/host-output" ]] && break
    sleep 0.05
  done
  url=$(head -n1 "$data_dir/host-output" | cut -d' ' -f1)
  token=$(sed -n 's/.*"token": *"\([0-9a-f]*\)".*/\1/p' "$data_dir/api.json")
  [[ "$url" == http://* && -n "$token" ]] || { echo "the test host did not start" >&2; exit 1; }
}

stop_test_host() {
  echo stop >&3 || true
  exec 3>&-
  wait "$host_pid" 2>/dev/null || true
  rm -rf "$data_dir"
}
