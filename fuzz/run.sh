#!/usr/bin/env bash
# Builds the fuzz targets with clang++ in build/fuzz and runs each one for
# the given number of seconds (default 60), starting from its seed corpus in
# fuzz/corpus/<target>. New inputs collect in build/fuzz/corpus/<target>; a
# crash, hang or sanitizer report stops the run with a non-zero status and
# leaves the input in build/fuzz/.
#
#   bash fuzz/run.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(reply_fuzzer supervisor_reply_fuzzer cli_fuzzer)
if (($# > 1)); then targets=("${@:2}"); fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELK_BUILD_FUZZ=ON -DZELK_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz --target "${targets[@]}"

for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  dict=()
  [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 "$work" "fuzz/corpus/$target"
done
