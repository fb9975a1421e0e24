#!/usr/bin/env bash
# Times zelk_brevan as a whole process on replies of SIZE_MB megabytes (50 MiB
# by default) in the shapes that cost a reader memory or time (made by
# bench/gen_shapes.py and bench/gen_messages.py, served at once by
# bench/serve_reply.c), and prints a table: per shape the command, the
# median wall time, the largest peak RSS (GNU time's %M) and its ratio to
# the body, and the exit status. The goal: every shape within 8x the body
# plus 32 MiB.
#
#   bench/reply_shapes.sh [BUILD_DIR] [RUNS] [SIZE_MB]
#
# BEFORE=path adds the same columns for another zelk_brevan binary (an older
# build), run in the same interleaved rounds. Its runs are held to 12 GB of
# address space, so that an older build that amplifies memory fails there
# instead of starving the machine. Needs python3 and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
runs=${2:-5}
size_mb=${3:-52.43}  # 50 MiB

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply

after=$build_dir/apps/zelk_brevan/zelk_brevan
before=${BEFORE:-}
server="$build_dir/bench/serve_reply"

# name | generator | zelk_brevan arguments
shapes=(
  "numbers|bench/gen_shapes.py numbers|discover"
  "empty arrays|bench/gen_shapes.py empty_arrays|discover"
  "empty objects|bench/gen_shapes.py empty_objects|discover"
  "short strings|bench/gen_shapes.py short_strings|discover"
  "deep nesting, 1 KiB leaves|bench/gen_shapes.py deep|discover"
  "unsorted keys|bench/gen_shapes.py unsorted_keys|discover"
  "message records|bench/gen_messages.py|message list --channel-id 1"
  "empty objects as records|bench/gen_shapes.py empty_objects|message list --channel-id 1"
  "numbers as records|bench/gen_shapes.py numbers|message list --channel-id 1"
  "error data of numbers|bench/gen_shapes.py error_data|discover"
)

# One line per run: wall seconds, peak RSS in KiB, exit status.
measure_once() {
  local file=$1 limit=$2
  shift 2
  local status=0
  (
    if [ -n "$limit" ]; then ulimit -v "$limit"; fi
    /usr/bin/time -o "$file.one" -f '%e %M' "$@" >/dev/null 2>"$file.err"
  ) || status=$?
  echo "$(cat "$file.one" | tail -1) $status" >>"$file"
}

printf '%s\n' "| shape | command | body | after: wall | after: peak RSS | after: status |$([ -n "$before" ] && echo " before: wall | before: peak RSS | before: status |")"
printf '%s\n' "| --- | --- | --- | --- | --- | --- |$([ -n "$before" ] && echo " --- | --- | --- |")"
for row in "${shapes[@]}"; do
  IFS='|' read -r name generator args <<<"$row"
  body="$work/body.json"
  # shellcheck disable=SC2086
  python3 $generator "$size_mb" >"$body"
  socket="$work/rpc.sock"
  rm -f "$socket"
  start_server "$server" "$socket" "$body"
  : >"$work/after.times"
  : >"$work/before.times"
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    measure_once "$work/after.times" "" "$after" --socket "$socket" $args
    if [ -n "$before" ]; then
      # shellcheck disable=SC2086
      measure_once "$work/before.times" $((12 * 1024 * 1024)) "$before" --socket "$socket" $args
    fi
  done
  stop_server
  python3 - "$name" "$args" "$(stat -c %s "$body")" "$work/after.times" "$work/before.times" <<'PY'
import statistics, sys
name, args, body, after, before = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
def cells(path):
    runs = [line.split() for line in open(path) if line.strip()]
    if not runs:
        return []
    wall = statistics.median(float(r[0]) for r in runs)
    rss = max(int(r[1]) for r in runs) * 1024
    statuses = sorted({r[2] for r in runs})
    return [f"{wall:.2f} s", f"{rss / 2**20:.0f} MiB ({rss / body:.1f}x)", "/".join(statuses)]
row = [name, f"`{args}`", f"{body / 2**20:.0f} MiB"] + cells(after) + cells(before)
print("| " + " | ".join(row) + " |")
PY
done
