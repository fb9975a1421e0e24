#!/usr/bin/env bash
# How `zelk_brevan message list --channel-id 1` grows with its reply: for
# bodies of 1, 10, 50, 100 and 200 MB (bench/gen_messages.py, served by
# bench/serve_reply.c) the median wall time and the largest peak RSS of
# RUNS runs, interleaved with the floor (bench/reply_floor.cpp, with huge
# pages as in bench/large_reply.sh). Time and memory should grow linearly,
# and the peak RSS should stay within 1.3 MB per MB of body.
#
#   bench/reply_growth.sh [BUILD_DIR] [RUNS] [SIZE_MB...]
#
# Needs python3 and GNU time; ZELK_BIN=path times another zelk_brevan.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-5}
sizes=("${@:3}")
if [ "${#sizes[@]}" -eq 0 ]; then sizes=(1 10 50 100 200); fi

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply reply_floor

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
server="$build_dir/bench/serve_reply"
floor="$build_dir/bench/reply_floor"

echo "| body | zelk_brevan: wall | zelk_brevan: peak RSS | RSS per MB of body | floor: wall | zelk_brevan / floor |"
echo "| --- | --- | --- | --- | --- | --- |"
for size in "${sizes[@]}"; do
  body="$work/body.json"
  python3 bench/gen_messages.py "$size" >"$body"
  socket="$work/rpc.sock"
  rm -f "$socket"
  start_server "$server" "$socket" "$body"
  : >"$work/zelk.times"
  : >"$work/floor.times"
  for _ in $(seq "$runs"); do
    /usr/bin/time -a -o "$work/zelk.times" -f '%e %M' "$program" --socket "$socket" message list --channel-id 1 >/dev/null
    /usr/bin/time -a -o "$work/floor.times" -f '%e %M' env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$floor" "$socket" >/dev/null
  done
  stop_server
  python3 - "$(stat -c %s "$body")" "$work/zelk.times" "$work/floor.times" <<'PY'
import statistics, sys
body, zelk, floor = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def read(path):
    runs = [[float(x) for x in line.split()] for line in open(path) if line.strip()]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs) * 1024
zw, zr = read(zelk)
fw, _ = read(floor)
mb = body / 1e6
print(f"| {mb:.0f} MB | {zw:.3f} s | {zr / 1e6:.0f} MB | {zr / body:.2f} | {fw:.3f} s | {zw / fw:.2f}x |")
PY
done
