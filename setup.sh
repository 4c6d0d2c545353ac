#!/usr/bin/env bash
# Installs the Debian packages of packages.txt (when any is missing), then
# configures and builds. Usage: ./setup.sh [debug|release]
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-release}
mapfile -t pkgs < <(grep -v '^\s*#' packages.txt | grep -v '^\s*$')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# ccache (when installed) keys on paths relative to the checkout, so a fresh
# clone in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

jobs=$(nproc)
if [ "$mode" = debug ]; then
  dir=build-test
  # The test build uses clang when it is installed: one compile then serves
  # the tests and the libFuzzer fuzzers (docs/architecture.md, "Building fast").
  compilers=()
  command -v clang++ > /dev/null && compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLAVO_SANITIZE=ON "${compilers[@]}"
else
  dir=build
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLAVO_TESTS=OFF
fi
cmake --build "$dir" -j "$jobs"
