#!/usr/bin/env bash
# Makes this machine ready to build Truckload, then builds it into build/.
# Debian 12 packages are installed only when missing, and only as root; anyone else is
# told what is missing and how to install it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  g++ cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev zlib1g-dev
  libbox2d-dev libglm-dev nlohmann-json3-dev libcli11-dev libboost-dev libsqlite3-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core
)

source "$root/scripts/packages.sh"
ensure_packages setup "" "${packages[@]}"

# Every switch is given outright, so that a build folder once configured otherwise (by
# hand, or for CI) still builds the game, its tests and its benchmarks the same way.
# CI keeps only the debug line tables: a crash still names its file and line, and the
# build takes about a quarter less on a small machine.
werror=OFF
debug=-g
if [[ "${CI:-}" == "true" ]]; then werror=ON; debug=-g1; fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUCKLOAD_WERROR="$werror" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG" \
  -DTRUCKLOAD_APP=ON -DTRUCKLOAD_TESTS=ON -DTRUCKLOAD_BENCH=ON
cmake --build "$root/build" -j"$(nproc)"
