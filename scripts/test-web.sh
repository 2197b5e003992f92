#!/usr/bin/env bash
# Front-end tests: type check, Vitest for the pure page logic, then the four pages in chromium,
# served from the embedded map exactly as pivra_app serves them (bytes and headers dumped by
# pivra_asset_dump from the build).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD:-build}"
[[ "$BUILD_DIR" = /* ]] || BUILD_DIR="$ROOT/$BUILD_DIR"

cd "$ROOT/web"
if [[ ! -d node_modules ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

echo "== web: type check"
npx tsc --noEmit

echo "== web: unit tests"
npx vitest run

echo "== web: pages in chromium"
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja >/dev/null
fi
cmake --build "$BUILD_DIR" --target pivra_asset_dump >/dev/null

ASSETS="$(mktemp -d)"
trap 'rm -rf "$ASSETS"' EXIT
"$BUILD_DIR/app/web/pivra_asset_dump" "$ASSETS"
PIVRA_ASSET_DIR="$ASSETS" npx vitest run --config vitest.browser.config.ts
