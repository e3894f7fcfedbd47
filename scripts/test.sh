#!/usr/bin/env bash
# Sets up and builds the game, then runs the whole test suite (benchmarks are built, not run).
# Extra arguments go to ctest, e.g. -R SqlitePrefStore.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Two tests per core: the tests spend about half their time waiting for saves to reach
# the disk (every save is synced), and at one per core the suite leaves half the machine idle.
ctest --test-dir "$root/build" --output-on-failure -j"$(($(nproc) * 2))" "$@"
