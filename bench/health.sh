#!/usr/bin/env bash
# Times `zelk_brevan health` as a whole process (start-up, probe, connect, one
# call, print) against a fake server that answers at once, side by side with
# curl sending the same request to the same server and with bench/floor.c,
# which does the same exchange in plain system calls (the floor). Prints the
# ratios of the median wall times; the goals are zelk_brevan at most 0.4x
# curl and at most 1.6x the floor (exit status 3 when one is missed).
#
#   bench/health.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release; it is configured as a Release build
# with the tests (for the fake server) and the benchmarks (for the floor) if
# it is not there yet. ZELK_BIN=path times another zelk_brevan binary
# against the same server (an older build, say). Needs hyperfine and curl.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-500}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan fake_server_main floor

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
fake_server="$build_dir/tests/support/fake_server_main"
floor="$build_dir/bench/floor"

socket="$work/rpc.sock"
reply='{"jsonrpc":"2.0","id":1,"result":{"service":"zelk_brevan_server","status":"ok","uptime_secs":42}}'
start_server "$fake_server" "$socket" "$reply"

request='{"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1}'
# Both must succeed against the server before they are timed.
"$program" --socket "$socket" health >/dev/null
"$floor" "$socket" >/dev/null
curl -sf --unix-socket "$socket" -X POST -H 'content-type: application/json' -d "$request" http://localhost/rpc >/dev/null

# No shell between hyperfine and the commands (-N): its start-up would be
# larger than what is measured.
hyperfine -N --warmup 50 --runs "$runs" --export-csv "$work/times.csv" \
  -n zelk_brevan "$program --socket $socket health" \
  -n floor "$floor $socket" \
  -n curl "curl -s --unix-socket $socket -X POST -H 'content-type: application/json' -d '$request' http://localhost/rpc"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, '
  $1 == "zelk_brevan" { z = $4 }
  $1 == "floor"       { f = $4 }
  $1 == "curl"        { c = $4 }
  END {
    printf "median wall time: zelk_brevan %.3f ms, floor %.3f ms, curl %.3f ms\n", z * 1000, f * 1000, c * 1000
    printf "zelk_brevan / curl  = %.3f (goal <= 0.4)\n", z / c
    printf "zelk_brevan / floor = %.3f (goal <= 1.6)\n", z / f
    exit (z / c <= 0.4 && z / f <= 1.6) ? 0 : 3
  }' "$work/times.csv"
