#!/usr/bin/env bash
# Times `zelk_brevan message list --channel-id 1` as a whole process when the
# reply is large (SIZE_MB, 100 by default): a JSON-RPC reply whose result is
# an array of messages, made by bench/gen_messages.py and served at once by
# bench/serve_reply.c. Side by side, `jq .` and `python3 -m json.tool`
# pretty-print the same body from a file. Each is run RUNS times; the
# median wall time, the median user+system CPU time and the largest peak RSS
# (GNU time's %M) are printed, with the SHA-256 of zelk_brevan's output so
# that a change that alters the output shows.
#
#   bench/large_reply.sh [BUILD_DIR] [RUNS] [SIZE_MB]
#
# BUILD_DIR defaults to build/release; it is configured as a Release build
# with the benchmarks if it is not there yet. ZELK_BIN=path times another
# zelk_brevan binary (an older build, say). Needs python3, jq and GNU time
# (/usr/bin/time). The goals: zelk_brevan at least 5x faster than jq, and
# its peak RSS at most 3x the body.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-5}
size_mb=${3:-100}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
server="$build_dir/bench/serve_reply"

body="$work/body.json"
python3 bench/gen_messages.py "$size_mb" >"$body"
echo "body: $(stat -c %s "$body") bytes, $(jq '.result | length' "$body") messages"

socket="$work/rpc.sock"
start_server "$server" "$socket" "$body"

"$program" --socket "$socket" message list --channel-id 1 >"$work/out.json"
echo "zelk_brevan output: $(stat -c %s "$work/out.json") bytes, sha256 $(sha256sum <"$work/out.json" | cut -c1-16)"
rm "$work/out.json"

# One line per run: wall seconds, user seconds, system seconds, peak RSS in KiB.
measure() {
  local name=$1
  shift
  : >"$work/$name.times"
  for _ in $(seq "$runs"); do
    /usr/bin/time -a -o "$work/$name.times" -f '%e %U %S %M' "$@" >/dev/null
  done
  python3 - "$name" "$(stat -c %s "$body")" "$work/$name.times" <<'PY'
import statistics, sys
name, body, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
runs = [[float(x) for x in line.split()] for line in open(path) if line.strip()]
wall = statistics.median(r[0] for r in runs)
cpu = statistics.median(r[1] + r[2] for r in runs)
rss = max(r[3] for r in runs) * 1024
print(f"{name:<12} wall {wall:6.2f} s  cpu {cpu:6.2f} s  peak RSS {rss / 1e6:4.0f} MB ({rss / body:.2f}x body)")
PY
}

measure zelk_brevan "$program" --socket "$socket" message list --channel-id 1
measure jq jq . "$body"
measure json.tool python3 -m json.tool "$body"

python3 - "$work" <<'PY'
import statistics, sys
median = lambda name: statistics.median(float(l.split()[0]) for l in open(f"{sys.argv[1]}/{name}.times") if l.strip())
print(f"jq / zelk_brevan wall time = {median('jq') / median('zelk_brevan'):.1f}x (goal >= 5)")
PY
