#!/usr/bin/env bash
# Sets up and builds the game, then runs the whole test suite (benchmarks are built, not run).
# Extra arguments go to ctest, e.g. -R SqlitePrefStore.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" "$@"
