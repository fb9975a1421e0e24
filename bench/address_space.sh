#!/usr/bin/env bash
# The least address space (`ulimit -v`) that `zelk_brevan` needs to read a
# reply, for each way a body can be delimited: a content-length, chunks, the
# connection's close, and a content-length of 200,000,000 on a body that is
# much shorter (a peer that promises more than it sends). Found by bisection
# to 64 KiB, for a `health` reply of SIZE bytes (50 by default; larger ones
# are padded with white space, which the reply may carry).
#
# A run counts as fitting when it ends as it does without a limit: the
# result printed for the first three, the transport's own error for the
# last; "Out of memory" or a crash does not fit.
#
#   bench/address_space.sh [BUILD_DIR] [SIZE]
#
# BUILD_DIR defaults to build/release (configured as a Release build with
# the benchmarks when missing); ZELK_BIN=path measures another binary.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
size=${2:-50}

source bench/common.sh
prepare_build "$build_dir" zelk_brevan serve_reply

program=${ZELK_BIN:-$build_dir/apps/zelk_brevan/zelk_brevan}
server="$build_dir/bench/serve_reply"

reply='{"jsonrpc":"2.0","id":1,"result":{"status":"ok"}}'
python3 - "$size" "$reply" >"$work/body.json" <<'PY'
import sys
size, reply = int(sys.argv[1]), sys.argv[2]
sys.stdout.write(reply + " " * max(0, size - len(reply)))
PY
echo "body: $(stat -c %s "$work/body.json") bytes; program: $program"

# Whether a run under LIMIT KiB ends as it does without one.
fits() {
  local limit=$1 want=$2 out
  out=$( (ulimit -v "$limit"; "$program" --socket "$work/rpc.sock" health 2>&1) 2>/dev/null || true)
  [[ "$out" == *"$want"* && "$out" != *"Out of memory"* ]]
}

printf '%-28s %s\n' framing "least ulimit -v"
for framing in sized "chunked 16384" close "declare 200000000"; do
  read -r -a args <<<"$framing"
  [ "${args[0]}" = sized ] && args=() || args[0]="--${args[0]}"
  start_server "$server" "${args[@]}" "$work/rpc.sock" "$work/body.json"
  want='"status": "ok"'
  [[ "$framing" == declare* ]] && want="Transport error: Failed to read response body"
  if ! fits 4194304 "$want"; then
    printf '%-28s %s\n' "$framing" "fails even under 4 GiB"
  else
    low=1024 high=4194304  # KiB: low does not fit (checked below), high does
    if fits "$low" "$want"; then high=$low; fi
    while [ $((high - low)) -gt 64 ]; do
      mid=$(((low + high) / 2))
      if fits "$mid" "$want"; then high=$mid; else low=$mid; fi
    done
    printf '%-28s %d KiB (%.1f MiB)\n' "$framing" "$high" "$(echo "$high / 1024" | bc -l)"
  fi
  stop_server
done
