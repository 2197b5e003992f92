# Sourced by the benchmark scripts that measure a running pivra_app's CPU time:
#   app_ticks "$pid"
# prints utime + stime, in clock ticks, of the process and every process below
# it (the pages' web processes among them); a process gone since is not counted.

app_family() {
  local pids=("$1") i=0
  while ((i < ${#pids[@]})); do
    while read -r child; do pids+=("$child"); done < <(pgrep -P "${pids[$i]}" || true)
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

app_ticks() {
  local total=0 pid
  for pid in $(app_family "$1"); do
    [[ -r /proc/$pid/stat ]] || continue
    total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# "N ticks over S s = P % of one core"
cpu_share() {
  awk -v t="$1" -v secs="$2" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%4d ticks over %d s = %.2f %% of one core", t, secs, 100 * t / hz / secs }'
}
