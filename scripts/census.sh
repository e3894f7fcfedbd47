#!/usr/bin/env bash
# The whole softlock census of the shipped levels: every reachable state of each level is
# walked, up to a bound. The run fails on a level with a state where no tap does anything,
# or one the solver does not win; a level whose census the bound cuts short is reported
# as such (what it walked had no softlock), not failed. The suite runs only a bounded census.
#   bash scripts/census.sh [LEVEL_FILE...]      # default: every shipped level
# Levels run side by side, one per core (TRUCKLOAD_CENSUS_JOBS to change); the bound is
# TRUCKLOAD_CENSUS_STATES states a level (default 300 million; the largest need several GB
# each). Without abilities by default; TRUCKLOAD_CENSUS_CHARGES=any walks the states the
# abilities open too (lifts without end). TRUCKLOAD_CENSUS_TOOL names a level tool already
# built (the suite's), instead of setting up and building into build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${TRUCKLOAD_CENSUS_TOOL:-}"
if [[ -z "$tool" ]]; then
  bash "$root/scripts/setup.sh"  # installs what is missing and builds into build/
  tool="$root/build/truckload-levels"
fi
files=("$@")
((${#files[@]} > 0)) || files=("$root"/content/levels/Level_*.json)
charges="${TRUCKLOAD_CENSUS_CHARGES:-0}"
states="${TRUCKLOAD_CENSUS_STATES:-300000000}"
# With the abilities one level can fill over 10 GB before its bound: one at a time then.
jobs_default="$(nproc)"
[[ "$charges" == 0 ]] || jobs_default=1
jobs="${TRUCKLOAD_CENSUS_JOBS:-$jobs_default}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One line a level in $out: "complete", "incomplete" or "FAILED", then the census's figures.
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c '
    log="$4/$(basename "$2").log"
    if "$1" solve --census --complete --charges "$3" --max-states "$5" "$2" >"$log" 2>&1; then verdict=complete
    elif grep -q "did not walk every state" "$log" && grep -q "^census (incomplete): .* 0 softlocks$" "$log"; then verdict=incomplete
    else verdict=FAILED
    fi
    echo "$verdict $2: $(grep -E "^(census|softlock)" "$log" | tr "\n" " ")" >"$log.verdict"
  ' _ "$tool" {} "$charges" "$out" "$states"
cat "$out"/*.verdict | sort -k2
count() { cat "$out"/*.verdict | awk -v v="$1" '$1 == v {n++} END {print n + 0}'; }
complete=$(count complete)
incomplete=$(count incomplete)
failed=$(count FAILED)
echo "census: ${#files[@]} levels: $complete complete with no softlock, $incomplete cut short by the bound of $states states (no softlock in what was walked), $failed failed"
((failed == 0))
