#!/usr/bin/env bash
# Times `zelk_brevan message list --channel-id 1` as a whole process when the
# reply is large (SIZE_MB, 100 by default): a JSON-RPC reply whose result is
# an array of messages, made by bench/gen_messages.py and served at once by
# bench/serve_reply.c. Beside it, in interleaved rounds:
#   - the floor (bench/reply_floor.cpp): the same exchange and the same
#     output, with simdjson doing the JSON work, run with huge pages
#     (GLIBC_TUNABLES=glibc.malloc.hugetlb=1);
#   - the read-only floor: the same exchange, the body read whole and dropped;
#   - `jq .` pretty-printing the same body from a file.
# zelk_brevan runs as a user runs it, with no tunables. Each is run RUNS
# times; the median wall time, the median user+system CPU time and the
# largest peak RSS (GNU time's %M) are printed, then the ratios, and the
# SHA-256 of zelk_brevan's output, so that a change that alters the output
# shows (it must equal the floor's).
#
#   bench/large_reply.sh [BUILD_DIR] [RUNS] [SIZE_MB]
#
# BUILD_DIR defaults to build/release; it is configured as a Release build
# with the benchmarks if it is not there yet. ZELK_BIN=path times another
# zelk_brevan binary (an older build, say); BEFORE=path times an older
# binary beside this one, as one more row of the same rounds;
# FRAMING="chunked SIZE" or FRAMING=close serves zelk_brevan (and BEFORE)
# the same body in chunks of SIZE bytes or ended by the close, while the
# floor keeps its content-length; ZELK_ENV="NAME=value ..." runs
# zelk_brevan with those variables (to see, say, what 2 MiB pages for its
# body would give; the goals are for a run without). Needs python3, jq, GNU time
# (/usr/bin/time) and libsimdjson-dev. The goals: zelk_brevan within 1.5x of
# the floor's wall time, at least 8x faster than jq, and its peak RSS at
# most 1.3x the body.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-5}
size_mb=${3:-100}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply reply_floor

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
before=${BEFORE:-}
read -r -a zelk_env <<<"${ZELK_ENV:-}"
read -r -a framing <<<"${FRAMING:-}"
[ "${#framing[@]}" -gt 0 ] && framing[0]="--${framing[0]}"
server="$build_dir/bench/serve_reply"
floor="$build_dir/bench/reply_floor"

body="$work/body.json"
python3 bench/gen_messages.py "$size_mb" >"$body"
echo "body: $(stat -c %s "$body") bytes, $(jq '.result | length' "$body") messages"

socket="$work/rpc.sock"
start_server "$server" "${framing[@]}" "$socket" "$body"
floor_socket=$socket
if [ "${#framing[@]}" -gt 0 ]; then
  # A second server for the floor, which only reads a content-length.
  floor_socket="$work/floor.sock"
  start_server "$server" "$floor_socket" "$body"
  echo "zelk_brevan reads it framed: ${FRAMING}"
fi

"$program" --socket "$socket" message list --channel-id 1 >"$work/out.json"
GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$floor" "$floor_socket" >"$work/floor.json"
echo "zelk_brevan output: $(stat -c %s "$work/out.json") bytes, sha256 $(sha256sum <"$work/out.json" | cut -c1-16)"
if ! cmp -s "$work/out.json" "$work/floor.json"; then
  echo "the floor's output differs from zelk_brevan's" >&2
  exit 1
fi
if [ -n "$before" ]; then
  "$before" --socket "$socket" message list --channel-id 1 >"$work/before.json"
  cmp -s "$work/out.json" "$work/before.json" || { echo "the older build's output differs" >&2; exit 1; }
  rm "$work/before.json"
fi
rm "$work/out.json" "$work/floor.json"

# One line per run: wall seconds, user seconds, system seconds, peak RSS in KiB.
measure_once() {
  local name=$1
  shift
  /usr/bin/time -a -o "$work/$name.times" -f '%e %U %S %M' "$@" >/dev/null
}

names=(zelk_brevan floor read_only_floor jq)
[ -n "$before" ] && names+=(before)
for name in "${names[@]}"; do : >"$work/$name.times"; done
# One run of the named entry.
measure() {
  case $1 in
    zelk_brevan) measure_once zelk_brevan env "${zelk_env[@]}" "$program" --socket "$socket" message list --channel-id 1 ;;
    before) measure_once before env "${zelk_env[@]}" "$before" --socket "$socket" message list --channel-id 1 ;;
    floor) measure_once floor env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$floor" "$floor_socket" ;;
    read_only_floor)
      measure_once read_only_floor env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$floor" --read-only "$floor_socket" ;;
    jq) measure_once jq jq . "$body" ;;
  esac
}

# The run just after jq's is measurably slower (jq has just freed 460 MB),
# whichever program it is; so each round starts with the next entry in
# turn, and jq ends every round.
timed=(zelk_brevan floor read_only_floor)
[ -n "$before" ] && timed+=(before)
for round in $(seq "$runs"); do
  for k in "${!timed[@]}"; do
    measure "${timed[$(((round + k) % ${#timed[@]}))]}"
  done
  measure jq
done

python3 - "$work" "$(stat -c %s "$body")" "${names[@]}" <<'PY'
import statistics, sys
work, body, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
stats = {}
for name in names:
    runs = [[float(x) for x in line.split()] for line in open(f"{work}/{name}.times") if line.strip()]
    wall = statistics.median(r[0] for r in runs)
    cpu = statistics.median(r[1] + r[2] for r in runs)
    rss = max(r[3] for r in runs) * 1024
    stats[name] = (wall, cpu, rss)
    print(f"{name:<16} wall {wall:6.3f} s  cpu {cpu:6.3f} s  peak RSS {rss / 1e6:5.0f} MB ({rss / body:.2f}x body)")
zelk = stats["zelk_brevan"]
print(f"zelk_brevan / floor wall time           = {zelk[0] / stats['floor'][0]:.2f}x (goal <= 1.5)")
print(f"zelk_brevan / read-only floor wall time = {zelk[0] / stats['read_only_floor'][0]:.2f}x")
print(f"jq / zelk_brevan wall time              = {stats['jq'][0] / zelk[0]:.1f}x (goal >= 8)")
print(f"zelk_brevan peak RSS / body             = {zelk[2] / body:.2f}x (goal <= 1.3)")
if "before" in stats:
    old = stats["before"]
    print(f"before / floor wall time                = {old[0] / stats['floor'][0]:.2f}x")
    print(f"jq / before wall time                   = {stats['jq'][0] / old[0]:.1f}x")
    print(f"before peak RSS / body                  = {old[2] / body:.2f}x")
PY
