#!/usr/bin/env bash
# Times `zelk_brevan health` as a whole process (start-up, probe, connect, one
# call, print) against a fake server that answers at once, beside
# bench/floor.c, which does the same probe, POST and read in plain system
# calls, linked statically (the floor), and beside curl sending the same
# request. The program and the floor are timed in ROUNDS rounds, in turns
# (which goes first alternates), each a hyperfine median of RUNS runs; the
# ratio is the median of the rounds' ratios. The page faults of one run of
# each come beside the times. Goal: zelk_brevan at most 1.3x the floor
# (exit status 3 when missed).
#
#   bench/health.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# BUILD_DIR defaults to build/release; it is configured as a Release build
# with the benchmarks if it is not there yet. ZELK_BIN=path times another
# zelk_brevan binary against the same server (an older build, say). Needs
# hyperfine and curl; perf for the page faults (GNU time otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-300}
rounds=${3:-5}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan fake_server_main floor

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
fake_server="$build_dir/tests/support/fake_server_main"
floor="$build_dir/bench/floor"

socket="$work/rpc.sock"
reply='{"jsonrpc":"2.0","id":1,"result":{"service":"zelk_brevan_server","status":"ok","uptime_secs":42}}'
start_server "$fake_server" "$socket" "$reply"

request='{"jsonrpc":"2.0","method":"rpc.health","params":{},"id":1}'
zelk_cmd="$program --socket $socket health"
floor_cmd="$floor $socket"
curl_cmd="curl -s --unix-socket $socket -X POST -H 'content-type: application/json' -d '$request' http://localhost/rpc"
# All must succeed against the server before they are timed.
$zelk_cmd >/dev/null
$floor_cmd >/dev/null
curl -sf --unix-socket "$socket" -X POST -H 'content-type: application/json' -d "$request" http://localhost/rpc >/dev/null

# The median page faults of one run (perf counts the process alone; GNU
# time's minor faults are the fallback).
page_faults() {
  if perf stat -e page-faults -x, -r 50 -o "$work/faults" "$@" >/dev/null 2>&1; then
    cut -d, -f1 "$work/faults" | grep -E '^[0-9.]+$' | head -1
  else
    for _ in $(seq 21); do /usr/bin/time -f %R -o "$work/faults" "$@" >/dev/null; cat "$work/faults"; done |
      sort -n | sed -n 11p
  fi
}

# No shell between hyperfine and the commands (-N): its start-up would be
# larger than what is measured. CSV columns: command,mean,stddev,median,...
median_of() { awk -F, -v name="$1" '$1 == name { print $4 * 1000 }' "$2"; }
: >"$work/rounds"
for round in $(seq "$rounds"); do
  order=(-n zelk_brevan "$zelk_cmd" -n floor "$floor_cmd")
  ((round % 2 == 0)) && order=(-n floor "$floor_cmd" -n zelk_brevan "$zelk_cmd")
  hyperfine -N --style none --warmup 30 --runs "$runs" --export-csv "$work/round.csv" "${order[@]}" >/dev/null
  echo "$round $(median_of zelk_brevan "$work/round.csv") $(median_of floor "$work/round.csv")" >>"$work/rounds"
done
hyperfine -N --style none --warmup 10 --runs 100 --export-csv "$work/curl.csv" -n curl "$curl_cmd" >/dev/null

zelk_faults=$(page_faults $zelk_cmd)
floor_faults=$(page_faults $floor_cmd)
curl_ms=$(median_of curl "$work/curl.csv")

awk -v zf="$zelk_faults" -v ff="$floor_faults" -v curl="$curl_ms" '
  { z[NR] = $2; f[NR] = $3; r[NR] = $2 / $3
    printf "round %d: zelk_brevan %.3f ms, floor %.3f ms, ratio %.3f\n", $1, $2, $3, r[NR] }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    n = NR; mz = median(z, n); mf = median(f, n); mr = median(r, n)
    printf "\n%-12s %12s %12s\n", "", "wall (ms)", "page faults"
    printf "%-12s %12.3f %12s\n", "zelk_brevan", mz, zf
    printf "%-12s %12.3f %12s\n", "floor", mf, ff
    printf "%-12s %12.3f\n", "curl", curl
    printf "\nzelk_brevan / floor = %.3f (median of %d rounds; goal <= 1.3)\n", mr, n
    printf "zelk_brevan / curl  = %.3f\n", mz / curl
    exit mr <= 1.3 ? 0 : 3
  }' "$work/rounds"
