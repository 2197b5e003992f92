#!/usr/bin/env bash
# The calculator's evaluation per keystroke: the page's own evaluator, bundled as the page ships it,
# timed by scripts/bench-calc.mjs.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT/web"
if [[ ! -d node_modules ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
npx rolldown island/evaluate_calc.ts --format esm --minify --file "$OUT/evaluate_calc.mjs" >/dev/null
node "$ROOT/scripts/bench-calc.mjs" "$OUT/evaluate_calc.mjs"
