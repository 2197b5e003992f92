#!/usr/bin/env bash
# The build that the first `make run` does, on a clean clone of one commit pinned to two cores, as a
# person's small machine does it: `make build` timed (wall, user and system CPU) with the machine's
# load average before and after, the count of build steps and the size of the build folder. The
# program is not started. What `make deps` installs must already be installed; the clone's
# front-end packages are installed before the clock starts. The compiler cache is off.
#
#   scripts/measure-run-2core.sh [COMMIT] [--cores 0,1] [--keep]
#
# COMMIT defaults to HEAD of this repository. The clone is made in a temporary folder and removed
# at the end unless --keep is given.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COMMIT=HEAD
CORES=0,1
KEEP=0
while (($#)); do
  case "$1" in
    --cores) CORES="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) COMMIT="$1"; shift ;;
  esac
done
JOBS="$(awk -F, '{ print NF }' <<<"$CORES")"
if [[ "$CORES" == *-* ]]; then JOBS="$(taskset -c "$CORES" nproc)"; fi

SHA="$(git -C "$ROOT" rev-parse --verify "$COMMIT^{commit}")" || exit 2
WORK="$(mktemp -d "${TMPDIR:-/tmp}/pivra-measure-run.XXXXXX")"
if ((KEEP)); then echo "clone kept in $WORK"; else trap 'rm -rf "$WORK"' EXIT; fi
git clone --quiet --no-local --no-checkout "$ROOT" "$WORK/pivra"
git -C "$WORK/pivra" checkout --quiet --detach "$SHA"
cd "$WORK/pivra"

export CCACHE_DISABLE=1
make --no-print-directory deps >"$WORK/deps.log" 2>&1 || { cat "$WORK/deps.log"; exit 1; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "commit $SHA, cores $CORES, JOBS=$JOBS, $(nproc --all) cores on the machine"
before="$(load)"
echo "== build ($(date +%T), load $before)"
/usr/bin/time -f '%e %U %S' -o "$WORK/build.time" \
  taskset -c "$CORES" make --no-print-directory build JOBS="$JOBS" >"$WORK/build.log" 2>&1
status=$?
after="$(load)"
read -r wall user sys <"$WORK/build.time"
if ((status)); then tail -n 60 "$WORK/build.log"; fi
# Ninja numbers its steps "[done/total]"; the last such line holds the total.
steps="$(grep -o '^\[[0-9]*/[0-9]*\]' "$WORK/build.log" | tail -n 1 | tr -d '[]' | cut -d/ -f2)"
size="$(du -sh build | cut -f1)"

echo
echo "commit $SHA on cores $CORES (JOBS=$JOBS), ccache off"
printf 'make build  %-4s wall %7.0f s (%s)  user %7.0f s  sys %6.0f s  load %s -> %s\n' \
  "$([[ $status == 0 ]] && echo ok || echo FAIL)" "$wall" "$(awk -v s="$wall" 'BEGIN { printf "%d min %d s", s / 60, s % 60 }')" \
  "$user" "$sys" "$before" "$after"
echo "steps ${steps:-?}, build folder $size"
if ((KEEP)); then echo "logs in $WORK"; fi
exit "$status"
