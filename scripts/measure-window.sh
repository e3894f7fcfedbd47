#!/usr/bin/env bash
# What the game window costs while a level sits untouched: the share of one core it uses
# and its peak resident memory. Runs the real window on SDL's offscreen video driver (no
# display needed; set SDL_VIDEODRIVER=x11 and DISPLAY to measure on an X server or Xvfb
# instead), lets the level settle, then samples the process's CPU time from /proc.
#
#   bash scripts/measure-window.sh [BINARY] [-- GAME OPTIONS]
#
# Defaults: build/truckload, the shipped level with the most cars, 5 s to settle, 10 s
# sampled (SETTLE and SAMPLE override them, in seconds). The window takes a GPU's renderer
# where one opens (on the offscreen driver, Mesa's in software, whose driver stack shows in
# the memory figure); SDL_RENDER_DRIVER=software measures the software renderer instead. Prints one line per figure,
# e.g. "idle_cpu_percent 1.2" and "peak_rss_mib 41.0". Needs Linux's /proc.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
binary="$root/build/truckload"
if [[ $# -gt 0 && "$1" != "--" ]]; then
    binary="$1"
    shift
fi
[[ "${1:-}" == "--" ]] && shift
settle="${SETTLE:-5}"
sample="${SAMPLE:-10}"

if [[ ! -x "$binary" ]]; then
    echo "measure-window: no game binary at $binary (build it with bash scripts/setup.sh)" >&2
    exit 2
fi

args=("$@")
if [[ ${#args[@]} -eq 0 ]]; then
    # the level with the most cars: the most to draw
    best=1 most=-1
    for f in "$root"/content/levels/Level_*.json; do
        n=$(grep -o '"color"' "$f" | wc -l)
        if (( n > most )); then
            most=$n
            best=$((10#$(basename "$f" .json | sed 's/Level_//')))
        fi
    done
    args=(--level "$best")
fi

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
    "$binary" --data-dir "$data" "${args[@]}" >"$data/out.txt" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap 'stop; rm -rf "$data"' EXIT

ticks() {
    # utime + stime, fields 14 and 15 of /proc/PID/stat (after the parenthesised name)
    local stat
    stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || { echo "measure-window: the game ended early:" >&2; cat "$data/out.txt" >&2; exit 1; }
    stat="${stat##*) }"
    read -r -a f <<<"$stat"
    echo $(( f[11] + f[12] ))
}

sleep "$settle"
hz="$(getconf CLK_TCK)"
t0="$(ticks)"
s0="$(date +%s.%N)"
sleep "$sample"
t1="$(ticks)"
s1="$(date +%s.%N)"
hwm="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v hwm="$hwm" 'BEGIN {
    printf "idle_cpu_percent %.1f\n", 100 * (t1 - t0) / hz / (s1 - s0)
    printf "peak_rss_mib %.1f\n", hwm / 1024
}'
