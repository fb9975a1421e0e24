#!/usr/bin/env bash
# Writes apps/zelk_brevan/startup_order.txt: the functions one run of
# `zelk_brevan health` executes, in the order callgrind first meets them.
# The release link places them side by side at the start of the program's
# code, so that a run touches a few pages of code instead of pages all over
# the binary (see bench/README.md, "One call"). Rerun it when the path of a
# call changes much; names that no longer exist are ignored by the linker.
#
#   bench/startup_order.sh [BUILD_DIR]
#
# Needs valgrind. BUILD_DIR defaults to build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
source bench/common.sh
prepare_build "$build_dir" zelk_brevan fake_server_main

socket="$work/rpc.sock"
reply='{"jsonrpc":"2.0","id":1,"result":{"service":"zelk_brevan_server","status":"ok","uptime_secs":42}}'
start_server "$build_dir/tests/support/fake_server_main" "$socket" "$reply"

valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/callgrind.out" \
  "$build_dir/apps/zelk_brevan/zelk_brevan" --socket "$socket" health >/dev/null 2>"$work/valgrind.log"
# "fn=(id) name" names a function the first time it appears; later mentions
# carry the id alone. Addresses without a symbol are left out.
grep -oP '^c?fn=\(\d+\) \K.*' "$work/callgrind.out" | grep -v '^0x' | awk '!seen[$0]++' \
  >apps/zelk_brevan/startup_order.txt
echo "$(wc -l <apps/zelk_brevan/startup_order.txt) functions in apps/zelk_brevan/startup_order.txt"
