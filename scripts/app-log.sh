# Sourced by the scripts that run pivra_app on a virtual display with its
# output in "$work/app.log" and its process group in $app_group:
#   wait_for "[pivra] page ready: settings"
# waits up to two minutes for a line of the application's output (its trace
# with PIVRA_TRACE set) and ends the script, showing the output, when the
# line does not come or the application has ended.

wait_for() {
  for _ in $(seq 1 1200); do
    if grep -qF "$1" "$work/app.log"; then return 0; fi
    if ! kill -0 "$app_group" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "pivra_app did not report: $1" >&2
  cat "$work/app.log" >&2
  exit 1
}
