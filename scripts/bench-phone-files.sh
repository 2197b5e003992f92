#!/usr/bin/env bash
# Files between the desktop and the simulated phone over loopback, in a
# Release build, in one run:
#  - SIZE_MIB (256) from the phone to the desktop (the API test host in phone
#    mode saving into $HOME/Downloads) and the same file back to the phone;
#  - beside them, socat -b 65536 copying the same file over loopback into the
#    same folder, and `openssl speed` of ChaCha20-Poly1305 at the size of one
#    sealed piece (a 46,080-byte piece is 61,440 Base64 characters in about
#    61.5 KB of JSON);
#  - the desktop's growth (its peak resident memory over its memory before)
#    while it receives a 1 GiB file.
#   scripts/bench-phone-files.sh     (BUILD=build-bench, SIZE_MIB=256, BIG_MIB=1024)
# Aims: each direction at least a quarter of socat's rate; sealing or opening
# at most a quarter of the transfer time; the receiver grows under 16 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
SIZE_MIB="${SIZE_MIB:-256}"
BIG_MIB="${BIG_MIB:-1024}"
SEALED_BYTES=61536

# A folder already configured is taken as it is (BUILD=build measures the
# everyday build without reconfiguring it).
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target pivra_test_host pivra_sim_phone >/dev/null

source scripts/piped-programs.sh
mkdir -p "$dir/home/Downloads" "$dir/data" "$dir/config"
start host env ${HOST_ENV:-} HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" PIVRA_DATA_DIR="$dir/data" \
  "$BUILD/app/test_host/pivra_test_host" --phone-port 0
exec 3>"$dir/host.in" 4<"$dir/host.out"
host_pid=${pids[0]}
start phone env ${PHONE_ENV:-} "$BUILD/phone/sim/pivra_sim_phone"
exec 5>"$dir/phone.in" 6<"$dir/phone.out"
host() { echo "$1" >&3; read -r reply <&4; }
phone() { echo "$1" >&5; read -r reply <&6; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }
mib_per_s() { awk -v b="$1" -v us="$2" 'BEGIN { printf "%.1f", b / 1048576 / (us / 1e6) }'; }

read -r _ <&4
read -r bridge <&4
port=${bridge##*:}
host phone-pair
link="$reply"
phone "id bench-phone Bench Phone"
phone "pair $link"
[[ "$reply" == paired* ]] || { echo "pairing failed: $reply" >&2; exit 1; }
phone "send {\"type\":\"features\",\"features\":[\"files\"]}"
phone "ping"

head -c $(( SIZE_MIB * 1048576 )) /dev/urandom >"$dir/source.bin"
bytes=$(stat -c %s "$dir/source.bin")

# Phone to desktop: from the first byte written until the desktop saved it.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
phone_pid=${pids[1]}
host phone-saved
host_ticks=$(ticks "$host_pid"); phone_ticks=$(ticks "$phone_pid")
[ -z "${PERF:-}" ] || { perf record --call-graph dwarf,16384 -o "$PERF" -p "$host_pid" >/dev/null 2>&1 & perf_pid=$!; sleep 0.5; }
start_us=$(now_us)
phone "send-file up1 $dir/source.bin up.bin"
[[ "$reply" == us* ]] || { echo "sending failed: $reply" >&2; exit 1; }
until host phone-saved; [ "$reply" != "[]" ]; do sleep 0.01; done
up_us=$(( $(now_us) - start_us ))
up_host=$(( $(ticks "$host_pid") - host_ticks )); up_phone=$(( $(ticks "$phone_pid") - phone_ticks ))
[ -z "${PERF:-}" ] || { kill -INT "$perf_pid"; wait "$perf_pid" || true; }
cmp "$dir/source.bin" "$dir/home/Downloads/up.bin"

# Desktop to phone: from the send until the phone has the whole file.
host_ticks=$(ticks "$host_pid"); phone_ticks=$(ticks "$phone_pid")
host "phone-send-file $dir/source.bin"
[ "$reply" = "Bench Phone" ] || { echo "sending to the phone failed: $reply" >&2; exit 1; }
phone "recv-file $dir/down.bin 60000"
[[ "$reply" == file* ]] || { echo "receiving failed: $reply" >&2; exit 1; }
read -r _ _ _ down_us <<<"$reply"
down_host=$(( $(ticks "$host_pid") - host_ticks )); down_phone=$(( $(ticks "$phone_pid") - phone_ticks ))
cmp "$dir/source.bin" "$dir/down.bin"
rm -f "$dir/down.bin" "$dir/home/Downloads/up.bin"

# socat over loopback into the same folder.
socat_port=$(( 20000 + RANDOM % 20000 ))
socat -u -b 65536 "TCP-LISTEN:$socat_port,bind=127.0.0.1,reuseaddr" "CREATE:$dir/home/Downloads/socat.bin" &
listener=$!
pids+=($listener)
for _ in $(seq 200); do ss -ltn | grep -q ":$socat_port " && break; sleep 0.02; done
start_us=$(now_us)
socat -u -b 65536 "OPEN:$dir/source.bin" "TCP:127.0.0.1:$socat_port"
wait "$listener"
socat_us=$(( $(now_us) - start_us ))
cmp "$dir/source.bin" "$dir/home/Downloads/socat.bin"
rm -f "$dir/home/Downloads/socat.bin"

# ChaCha20-Poly1305 at the sealed piece's size: bytes per second.
seal_rate=$(openssl speed -evp chacha20-poly1305 -bytes "$SEALED_BYTES" -seconds 2 2>/dev/null |
  awk '/^ChaCha20-Poly1305|^chacha20-poly1305/ { v = $NF; sub(/k$/, "", v); print v * 1000 }')
sealed_total=$(awk -v b="$bytes" 'BEGIN { print b / 46080 * 61536 }')
seal_us=$(awk -v t="$sealed_total" -v r="$seal_rate" 'BEGIN { printf "%d", t / r * 1e6 }')

# The receiver's growth over a 1 GiB file (zeros read from a sparse file).
truncate -s $(( BIG_MIB * 1048576 )) "$dir/big.bin"
rss_before=$(awk '/^VmRSS/ { print $2 }' "/proc/$host_pid/status")
phone "send-file big1 $dir/big.bin big.bin"
until host phone-saved; [ "$reply" != "[]" ]; do sleep 0.05; done
peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$host_pid/status")
rm -f "$dir/home/Downloads/big.bin"

echo "Files with the phone, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg), ${SIZE_MIB} MiB over loopback"
printf '%-44s %8s MiB/s\n' "phone to desktop (sealed, saved)" "$(mib_per_s "$bytes" "$up_us")"
printf '%-44s %8s MiB/s\n' "desktop to phone (sealed, received)" "$(mib_per_s "$bytes" "$down_us")"
hz=$(getconf CLK_TCK)
cpu() { awk -v h="$1" -v p="$2" -v hz="$hz" -v b="$bytes" 'BEGIN { printf "desktop %.2f s, phone %.2f s of processor time (desktop alone %.0f MiB/s)", h / hz, p / hz, b / 1048576 / (h / hz) }'; }
printf '%-44s %s\n' "  phone to desktop" "$(cpu "$up_host" "$up_phone")"
printf '%-44s %s\n' "  desktop to phone" "$(cpu "$down_host" "$down_phone")"
printf '%-44s %8s MiB/s\n' "socat -b 65536 into the same folder" "$(mib_per_s "$bytes" "$socat_us")"
printf '%-44s %8s ms (%s MB/s at %s bytes)\n' "sealing the whole file once (openssl speed)" "$(( seal_us / 1000 ))" \
  "$(awk -v r="$seal_rate" 'BEGIN { printf "%.0f", r / 1e6 }')" "$SEALED_BYTES"
printf '%-44s %8s %%  /  %s %%\n' "sealing share of up / down transfer time" \
  "$(awk -v s="$seal_us" -v t="$up_us" 'BEGIN { printf "%.1f", 100 * s / t }')" \
  "$(awk -v s="$seal_us" -v t="$down_us" 'BEGIN { printf "%.1f", 100 * s / t }')"
printf '%-44s %8s MiB (peak %s KiB over %s KiB before)\n' "receiver growth over ${BIG_MIB} MiB" \
  "$(awk -v p="$peak" -v b="$rss_before" 'BEGIN { printf "%.1f", (p - b) / 1024 }')" "$peak" "$rss_before"
host stop
