#!/usr/bin/env bash
# `make test` of one commit on a clean clone, pinned to two cores, as a small CI machine runs it:
# the programs' build, the test programs' build, the native tests and the page tests timed apart
# (wall, user and system CPU), with the load average of the machine before and after each phase,
# so that figures taken beside other work
# say so. What `make deps` installs must already be installed; the clone's front-end packages are
# installed before the clock starts. The compiler cache is off. With --build-only the build that
# the first `make run` does is timed alone (scripts/measure-run-2core.sh), with its count of steps
# and the size of the build folder.
#
#   scripts/measure-test-2core.sh [COMMIT] [--cores 0,1] [--keep] [--build-only]
#
# COMMIT defaults to HEAD of this repository. The clone is made in a temporary folder beside a link
# to the shared fixtures (../shared, as CI lays them) and removed at the end unless --keep is given.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COMMIT=HEAD
CORES=0,1
KEEP=0
BUILD_ONLY=0
while (($#)); do
  case "$1" in
    --cores) CORES="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --build-only) BUILD_ONLY=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) COMMIT="$1"; shift ;;
  esac
done
JOBS="$(awk -F, '{ print NF }' <<<"$CORES")"
if [[ "$CORES" == *-* ]]; then JOBS="$(taskset -c "$CORES" nproc)"; fi

SHARED="${PIVRA_SHARED_DIR:-}"
if [[ -z "$SHARED" ]]; then
  for candidate in "$ROOT/../shared" /work/shared; do
    if [[ -d "$candidate/fixtures" ]]; then SHARED="$(cd "$candidate" && pwd)"; break; fi
  done
fi
if ((!BUILD_ONLY)) && [[ ! -d "$SHARED/fixtures" ]]; then
  echo "no shared fixtures found; set PIVRA_SHARED_DIR" >&2
  exit 2
fi

SHA="$(git -C "$ROOT" rev-parse --verify "$COMMIT^{commit}")" || exit 2
WORK="$(mktemp -d "${TMPDIR:-/tmp}/pivra-measure.XXXXXX")"
if ((KEEP)); then echo "clone kept in $WORK"; else trap 'rm -rf "$WORK"' EXIT; fi
if [[ -n "$SHARED" ]]; then ln -s "$SHARED" "$WORK/shared"; fi
git clone --quiet --no-local --no-checkout "$ROOT" "$WORK/pivra"
git -C "$WORK/pivra" checkout --quiet --detach "$SHA"
cd "$WORK/pivra"

export CCACHE_DISABLE=1
# The clone gets its own front-end packages, as a fresh CI clone does, before the clock starts.
make --no-print-directory deps >"$WORK/deps.log" 2>&1 || { cat "$WORK/deps.log"; exit 1; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
results=()
failed=0
# phase NAME TARGET : runs `make TARGET` pinned to the cores; its output goes to NAME.log.
phase() {
  local name="$1" target="$2" before status
  before="$(load)"
  echo "== $name ($(date +%T), load $before)"
  /usr/bin/time -f '%e %U %S' -o "$WORK/$name.time" \
    taskset -c "$CORES" make --no-print-directory "$target" JOBS="$JOBS" >"$WORK/$name.log" 2>&1
  status=$?
  read -r wall user sys <"$WORK/$name.time"
  local line
  line="$(printf '%-12s %-4s wall %7.0f s  user %7.0f s  sys %6.0f s  load %s -> %s' \
    "$name" "$([[ $status == 0 ]] && echo ok || echo FAIL)" "$wall" "$user" "$sys" "$before" "$(load)")"
  echo "$line"
  results+=("$line")
  if ((status)); then
    failed=1
    tail -n 60 "$WORK/$name.log"
  fi
  return "$status"
}

echo "commit $SHA, cores $CORES, JOBS=$JOBS, $(nproc --all) cores on the machine"
start=$(date +%s)
if phase build build && ((!BUILD_ONLY)) && phase build-tests build-tests; then
  phase test-native test-native
  phase test-web test-web
fi
total=$(($(date +%s) - start))

echo
echo "commit $SHA on cores $CORES (JOBS=$JOBS), ccache off"
printf '%s\n' "${results[@]}"
printf 'total        wall %7d s (%d min %d s)\n' "$total" $((total / 60)) $((total % 60))
if ((BUILD_ONLY)); then
  # Ninja numbers its steps "[done/total]"; the last such line holds the total.
  steps="$(grep -o '^\[[0-9]*/[0-9]*\]' "$WORK/build.log" | tail -n 1 | tr -d '[]' | cut -d/ -f2)"
  echo "build steps ${steps:-?}, build folder $(du -sh build | cut -f1)"
fi
if ((KEEP)); then echo "logs in $WORK"; fi
exit "$failed"
