#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow
# included) into build-sanitize/ and runs the whole suite under them. Any report fails its
# test. Leaks of SDL's own drivers and the libraries under them are suppressed by
# scripts/sanitize.supp; a leak of the game's own code is not.
# Extra arguments go to ctest, e.g. -R Mutation.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build-sanitize"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRUCKLOAD_SANITIZE=ON -DTRUCKLOAD_WERROR=OFF \
  -DTRUCKLOAD_APP=ON -DTRUCKLOAD_TESTS=ON -DTRUCKLOAD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
