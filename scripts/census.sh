#!/usr/bin/env bash
# The whole softlock census of the shipped levels: every reachable state of each level is
# walked, and the run fails on a level with a state where no tap does anything, or one
# whose census does not finish within the bound. The suite runs only a bounded census.
#   bash scripts/census.sh [LEVEL_FILE...]      # default: every shipped level
# Levels run side by side, one per core (TRUCKLOAD_CENSUS_JOBS to change); the largest
# need several GB each. Without abilities by default; TRUCKLOAD_CENSUS_CHARGES=any walks
# the states the abilities open too (lifts without end), which the late levels do not
# finish within the bound.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"  # installs what is missing and builds into build/
build="$root/build"
files=("$@")
((${#files[@]} > 0)) || files=("$root"/content/levels/Level_*.json)
charges="${TRUCKLOAD_CENSUS_CHARGES:-0}"
# With the abilities one level can fill over 10 GB before its bound: one at a time then.
jobs_default="$(nproc)"
[[ "$charges" == 0 ]] || jobs_default=1
jobs="${TRUCKLOAD_CENSUS_JOBS:-$jobs_default}"
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c '"$1" solve --census --complete --charges "$3" --max-states 300000000 "$2" | grep -v "^order" || { echo "census: $2 FAILED" >&2; exit 255; }' _ "$build/truckload-levels" {} "$charges"
echo "census: no softlock in ${#files[@]} levels"
