#!/usr/bin/env bash
# Several builds of zelk_brevan side by side on one large `message list`
# reply (SIZE_MB, 100 by default) in two framings, a content-length and
# chunks of 16 KiB: for comparing ways of holding a reply's body. Each round
# runs every build on every framing once, in turn, so that the load of the
# moment falls on all alike; the medians of RUNS rounds are printed (wall,
# user and system time, minor page faults) with the largest peak RSS, and
# every build's output is checked to be the same.
#
#   BINS="name=path name=path ..." bench/body_growth.sh [BUILD_DIR] [RUNS] [SIZE_MB]
#
# Without BINS, the build's own zelk_brevan is the only one. BUILD_DIR
# defaults to build/release (configured as a Release build with the
# benchmarks when missing). Needs python3 and GNU time (/usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-11}
size_mb=${3:-100}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply

read -r -a bins <<<"${BINS:-this=$build_dir/apps/zelk_brevan/zelk_brevan}"
server="$build_dir/bench/serve_reply"

body="$work/body.json"
python3 bench/gen_messages.py "$size_mb" >"$body"
echo "body: $(stat -c %s "$body") bytes"
start_server "$server" "$work/sized.sock" "$body"
start_server "$server" --chunked 16384 "$work/chunked.sock" "$body"

framings=(sized chunked)
reference=
for bin in "${bins[@]}"; do
  for framing in "${framings[@]}"; do
    "${bin#*=}" --socket "$work/$framing.sock" message list --channel-id 1 >"$work/out.json"
    sum=$(sha256sum <"$work/out.json" | cut -c1-16)
    if [ -z "$reference" ]; then reference=$sum; fi
    if [ "$sum" != "$reference" ]; then
      echo "${bin%%=*} printed other output on the $framing reply" >&2
      exit 1
    fi
    : >"$work/${bin%%=*}.$framing.times"
  done
done
rm "$work/out.json"
echo "output sha256 $reference, the same for every build and framing"

for _ in $(seq "$runs"); do
  for framing in "${framings[@]}"; do
    for bin in "${bins[@]}"; do
      /usr/bin/time -a -o "$work/${bin%%=*}.$framing.times" -f '%e %U %S %R %M' \
        "${bin#*=}" --socket "$work/$framing.sock" message list --channel-id 1 >/dev/null
    done
  done
done

python3 - "$work" "$(stat -c %s "$body")" "${bins[@]%%=*}" <<'PY'
import statistics, sys
work, body, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print(f"{'build':<16} {'framing':<8} {'wall':>8} {'user':>8} {'system':>8} {'faults':>8} {'peak RSS':>10}")
for framing in ("sized", "chunked"):
    for name in names:
        rows = [[float(x) for x in line.split()] for line in open(f"{work}/{name}.{framing}.times") if line.strip()]
        med = lambda i: statistics.median(r[i] for r in rows)
        rss = max(r[4] for r in rows) * 1024
        print(f"{name:<16} {framing:<8} {med(0):7.3f}s {med(1):7.3f}s {med(2):7.3f}s {med(3):8.0f} "
              f"{rss / 1e6:6.0f} MB ({rss / body:.2f}x)")
PY
