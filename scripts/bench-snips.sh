#!/usr/bin/env bash
# Reading snips in one run, on the same full-HD pictures: text recognition
# in-process (engine creation included) beside `tesseract pic stdout` with
# one OpenMP thread and with its defaults; a QR scan with and without a code
# in-process beside ZXingReader and zbarimg.
#   scripts/bench-snips.sh          (BUILD=build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target quick_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# A screen of text: twelve lines in a 1920 × 1080 picture.
lines=""
for i in $(seq 12); do lines+="Line $i of a screen full of printed words to read back\n"; done
convert -size 1920x1080 xc:white -font "$font" -pointsize 22 -fill black -annotate +60+80 "$(printf "$lines")" \
  "PNG32:$work/text.png"
# A QR code of a link in the middle of a full-HD screen, and the same screen without it.
qrencode -s 6 -o "$work/code.png" "https://example.com/a/link/to/read?from=the-screen"
convert -size 1920x1080 xc:white "$work/code.png" -gravity center -composite "PNG32:$work/qr.png"
convert -size 1920x1080 xc:white "PNG32:$work/blank.png"

echo "== in-process (Google Benchmark)"
PIVRA_BENCH_TEXT="$work/text.png" PIVRA_BENCH_QR="$work/qr.png" PIVRA_BENCH_BLANK="$work/blank.png" \
  "$BUILD/app/quick/quick_bench" 2>/dev/null | grep -E "^BM_|^Benchmark"

echo "== tesseract pic stdout"
hyperfine --warmup 1 --runs 5 --style basic \
  -n "one thread" "OMP_THREAD_LIMIT=1 tesseract $work/text.png stdout > /dev/null 2>&1" 2>/dev/null |
  grep -E "^Benchmark|Time|Range"
# On a busy machine OpenMP's waiting threads can stretch one run to minutes: two runs only.
hyperfine --runs 2 --style basic \
  -n "OpenMP defaults" "env -u OMP_THREAD_LIMIT tesseract $work/text.png stdout > /dev/null 2>&1" 2>/dev/null |
  grep -E "^Benchmark|Time|Range"

echo "== QR readers"
hyperfine --warmup 2 --runs 20 --style basic \
  -n "ZXingReader with a code" "ZXingReader $work/qr.png > /dev/null" \
  -n "ZXingReader without" "ZXingReader $work/blank.png > /dev/null || true" \
  -n "zbarimg with a code" "zbarimg -q $work/qr.png > /dev/null 2>&1" \
  -n "zbarimg without" "zbarimg -q $work/blank.png > /dev/null 2>&1 || true" 2>/dev/null |
  grep -E "^Benchmark|Time|Range"
