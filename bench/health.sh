#!/usr/bin/env bash
# Times `zelk_brevan health` as a whole process (start-up, connect, one call,
# print) against a fake server that answers at once, side by side with curl
# sending the same request to the same server, and prints the ratio of the
# median wall times. The goal is zelk_brevan at most 0.5x curl.
#
#   bench/health.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release; it is configured as a Release build
# with the tests (for the fake server) if it is not there yet. Needs
# hyperfine and curl.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-500}

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
if [ "$build_type" != "Release" ]; then
  echo "warning: $build_dir is a '$build_type' build; the figures will not be representative" >&2
fi
cmake --build "$build_dir" --target zelk_brevan fake_server_main >/dev/null

program="$build_dir/apps/zelk_brevan/zelk_brevan"
fake_server="$build_dir/tests/support/fake_server_main"

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

socket="$work/rpc.sock"
reply='{"jsonrpc":"2.0","id":1,"result":{"service":"zelk_brevan_server","status":"ok","uptime_secs":42}}'
"$fake_server" "$socket" "$reply" >"$work/server.out" &
server_pid=$!
for _ in $(seq 100); do
  grep -q listening "$work/server.out" 2>/dev/null && break
  sleep 0.05
done
grep -q listening "$work/server.out" || { echo "the fake server did not start" >&2; exit 1; }

request='{"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1}'
# Both must succeed against the server before they are timed.
"$program" --socket "$socket" health >/dev/null
curl -sf --unix-socket "$socket" -X POST -H 'content-type: application/json' -d "$request" http://localhost/rpc >/dev/null

# No shell between hyperfine and the commands (-N): its start-up would be
# larger than what is measured.
hyperfine -N --warmup 50 --runs "$runs" --export-csv "$work/times.csv" \
  -n zelk_brevan "$program --socket $socket health" \
  -n curl "curl -s --unix-socket $socket -X POST -H 'content-type: application/json' -d '$request' http://localhost/rpc"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, '
  $1 == "zelk_brevan" { z = $4 }
  $1 == "curl"        { c = $4 }
  END {
    printf "median wall time: zelk_brevan %.3f ms, curl %.3f ms, ratio %.3f (goal <= 0.5)\n", z * 1000, c * 1000, z / c
    exit (z / c <= 0.5) ? 0 : 3
  }' "$work/times.csv"
