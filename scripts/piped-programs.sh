# Sourced by the benchmark scripts that drive programs over pipes: a scratch
# folder $dir, removed at exit with every program started here stopped.
dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# A program on two named pipes, $dir/NAME.in and $dir/NAME.out, its errors in
# $dir/NAME.err; its pid is appended to $pids.
start() {
  local name="$1"; shift
  mkfifo "$dir/$name.in" "$dir/$name.out"
  "$@" <"$dir/$name.in" >"$dir/$name.out" 2>>"$dir/$name.err" &
  pids+=($!)
}
