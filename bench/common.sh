# Shared by the benchmark scripts; source it from the repository root.

# Configures BUILD_DIR as a Release build with the benchmarks when it is not
# there yet, warns when it is not Release, and builds the given targets.
prepare_build() {
  local build_dir=$1; shift
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELK_BUILD_BENCH=ON >/dev/null
  fi
  local build_type
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
  if [ "$build_type" != "Release" ]; then
    echo "warning: $build_dir is a '$build_type' build; the figures will not be representative" >&2
  fi
  if ! grep -q '^ZELK_BUILD_BENCH:BOOL=ON' "$build_dir/CMakeCache.txt"; then
    echo "$build_dir is configured without -DZELK_BUILD_BENCH=ON, which builds the benchmark helpers" >&2
    exit 2
  fi
  cmake --build "$build_dir" --target "$@" >/dev/null
}

# A scratch directory in $work, removed on exit together with the servers
# started by start_server.
work=$(mktemp -d)
server_pids=()
# Stops the servers started by start_server, so that others may follow.
stop_server() {
  local pid
  for pid in "${server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pids=()
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server command in the background and waits until it prints
# "listening". Several may run at once.
start_server() {
  local out="$work/server${#server_pids[@]}.out"
  "$@" >"$out" &
  server_pids+=($!)
  for _ in $(seq 100); do
    grep -q listening "$out" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "the server did not start: $*" >&2
  exit 1
}
