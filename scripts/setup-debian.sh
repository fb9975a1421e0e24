#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Idempotent; run as root (re-runs itself through sudo when it is not).
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  libboost1.81-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  clang clang-format libclang-rt-14-dev
  lld python3 curl hyperfine jq time valgrind
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- "$0" "$@"
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
