#!/usr/bin/env bash
# Builds the fuzz tree with clang and runs every fuzz target in it briefly.
# Targets are the executables named *_fuzz that pivra_fuzz() creates, so new
# ones are picked up without editing this script.
#   FUZZ_SECONDS   time per target (default 20)
#   FUZZ_JOBS      build parallelism (default: number of cores)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"
JOBS="${FUZZ_JOBS:-$(nproc)}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DPIVRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Only the fuzz targets are built: the rest of the tree is not needed here.
mapfile -t names < <(ninja -C "$BUILD" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | sort -u)
if ((${#names[@]} == 0)); then
  echo "no fuzz targets in $BUILD"
  exit 1
fi
cmake --build "$BUILD" -j "$JOBS" --target "${names[@]}"

mapfile -t targets < <(find "$BUILD" -type f -name '*_fuzz' -perm -u+x -not -path '*/CMakeFiles/*' | sort)

failed=0
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  # A target's source folder may hold sample inputs in testdata/; they seed the run.
  seeds=()
  source_dir="$ROOT/${target#"$BUILD"/}"
  source_dir="$(dirname "$source_dir")"
  if [[ -d "$source_dir/testdata" ]]; then seeds+=("$source_dir/testdata"); fi
  echo "== $name (${SECONDS_PER_TARGET}s)"
  if ! (cd "$BUILD" && "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=0 \
        -artifact_prefix="$BUILD/$name-" "$corpus" "${seeds[@]}" 2>"$BUILD/$name.log"); then
    echo "!! $name failed; see $BUILD/$name.log"
    tail -n 40 "$BUILD/$name.log"
    failed=1
  else
    tail -n 1 "$BUILD/$name.log"
  fi
done
exit "$failed"
