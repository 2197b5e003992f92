#!/usr/bin/env bash
# Sealing and opening of 46 KiB phone frames against OpenSSL's own
# ChaCha20-Poly1305 figure, measured on this machine in this run.
#   scripts/bench-phone.sh            (BUILD=build-bench, SECONDS_EACH=3)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SECONDS_EACH="${SECONDS_EACH:-3}"
FRAME_BYTES=47104   # 46 KiB: one sealed payload (plaintext plus the 16-byte tag)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target phone_bench >/dev/null

# bytes per second of one benchmark, from Google Benchmark's CSV output
ours=$("$BUILD/phone/phone_bench" --benchmark_min_time="$SECONDS_EACH" --benchmark_format=csv 2>/dev/null)
rate() { echo "$ours" | awk -F, -v name="\"$1\"" '$1 == name { printf "%.0f", $6 }'; }
seal=$(rate BM_SealPlaintext46KiB)
open=$(rate BM_OpenMessage46KiB)
seal_frame=$(rate BM_SealFileChunkFrame46KiB)
open_read=$(rate BM_OpenAndReadFileChunk46KiB)

# OpenSSL prints thousands of bytes per second
openssl_rate() {
  openssl speed "$@" -evp chacha20-poly1305 -bytes "$FRAME_BYTES" -seconds "$SECONDS_EACH" 2>/dev/null |
    awk '/^ChaCha20-Poly1305/ { sub(/k$/, "", $2); printf "%.0f", $2 * 1000 }'
}
openssl_seal=$(openssl_rate)
openssl_open=$(openssl_rate -decrypt)

gbps() { awk -v r="$1" 'BEGIN { printf "%.2f GB/s", r / 1e9 }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f%%", 100 * a / b }'; }

echo "ChaCha20-Poly1305, $FRAME_BYTES-byte frames, $(nproc) CPUs, $(openssl version | cut -d' ' -f1-2)"
printf '%-44s %12s\n' "openssl speed (encrypt)" "$(gbps "$openssl_seal")"
printf '%-44s %12s\n' "openssl speed (decrypt)" "$(gbps "$openssl_open")"
printf '%-44s %12s  %s of openssl\n' "seal_plaintext" "$(gbps "$seal")" "$(share "$seal" "$openssl_seal")"
printf '%-44s %12s  %s of openssl\n' "open_message" "$(gbps "$open")" "$(share "$open" "$openssl_open")"
printf '%-44s %12s\n' "file_chunk: write JSON, seal, frame" "$(gbps "$seal_frame")"
printf '%-44s %12s\n' "file_chunk: open, read JSON" "$(gbps "$open_read")"
