#!/usr/bin/env bash
# The local API under load over loopback sockets, in a Release build, in one
# run beside nginx:
#  - POSTs per second with 1, 8, 64 and 256 keep-alive connections, and the
#    same requests to nginx answering a fixed 201 (the ceiling of an HTTP
#    server on this machine; as many nginx workers as the API has serving
#    threads);
#  - the time from a POST to its event reaching each of 100 and of 1,000
#    open event streams (p50, p99, max).
#   scripts/bench-api.sh            (BUILD=build-bench)
# Aims: at least 0.7 of nginx's rate at every connection count; p99 under
# 1 ms at 100 streams and under 5 ms at 1,000.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD="${BUILD:-build-bench}"
NGINX="${NGINX:-/usr/sbin/nginx}"
[ -x "$NGINX" ] || { echo "nginx is missing: run scripts/install-deps.sh" >&2; exit 1; }

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target api_bench >/dev/null

# The API's own choice of serving threads: the number of CPUs, 2 to 4.
cpus=$(nproc)
workers=$(( cpus < 2 ? 2 : (cpus > 4 ? 4 : cpus) ))

dir=$(mktemp -d)
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$dir/temp"
cat >"$dir/nginx.conf" <<EOF
worker_processes $workers;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  scgi_temp_path $dir/temp/scgi;
  keepalive_requests 1000000000;
  keepalive_timeout 120s;
  server {
    listen 127.0.0.1:$port;
    location / {
      default_type application/json;
      return 201 '{"id":"t1","source":"bench","title":"Build","subtitle":"step 3 of 7","template":"progress","state":"active","priority":"normal","progress":0.4,"created_at":1700000000000,"updated_at":1700000000000}';
    }
  }
}
EOF
"$NGINX" -p "$dir" -c "$dir/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,
# bytes_per_second,items_per_second,label,error_occurred,error_message,<counters>
# (its header names the counters of the first benchmark only: one run per kind)
run() {
  PIVRA_BENCH_OTHER_PORT=$port "$BUILD/app/api/api_bench" --benchmark_filter="$1" \
    --benchmark_format=csv 2>/dev/null || true
}
results="$(run 'PostRate')
$(run 'EventLatency')"
value() {
  echo "$results" | awk -F, -v name="\"$1\"" -v key="\"$2\"" '
    /^name,/ { c = 0; for (i = 1; i <= NF; i++) if ($i == key) c = i }
    $1 == name && c { printf "%.0f", $c }'
}

echo "local API, $cpus CPUs, $workers serving threads and nginx workers, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-12s %12s %12s %7s\n' connections "API POSTs/s" "nginx /s" ratio
for n in 1 8 64 256; do
  ours=$(value "BM_PostRate/$n/iterations:1/manual_time" posts_per_s)
  theirs=$(value "BM_NginxPostRate/$n/iterations:1/manual_time" posts_per_s)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-12s %12s %12s %7s\n' "$n" "$ours" "$theirs" "$ratio"
done
for n in 100 1000; do
  iterations=$([ "$n" = 100 ] && echo 2000 || echo 500)
  name="BM_EventLatency/$n/iterations:$iterations/real_time"
  printf 'POST to event at %4d streams: p50 %5s us, p99 %5s us, max %6s us\n' "$n" \
    "$(value "$name" p50_us)" "$(value "$name" p99_us)" "$(value "$name" max_us)"
done
