#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs one of them on a seed
# corpus made from content/ (see docs/probes.md).
#   bash scripts/fuzz.sh level [SECONDS]      # level, config, script or store; default 60 s
# Findings (crash-*, leak-*, timeout-*) land in build-fuzz/findings/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-level}"
seconds="${2:-60}"
case "$target" in level|config|script|store) ;; *) echo "fuzz: no target '$target' (level, config, script, store)" >&2; exit 2;; esac

bash "$root/scripts/setup.sh"
# clang and its fuzzer runtime, from Debian like everything else; only installed when asked for.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
[[ -n "$(find /usr/lib/llvm-*/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null | head -1)" ]] || need+=(libclang-rt-dev)
if ((${#need[@]} > 0)); then
  if [[ "$(id -u)" == 0 ]]; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
  else
    echo "fuzz: install ${need[*]} first: sudo apt-get install -y ${need[*]}" >&2
    exit 1
  fi
fi

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTRUCKLOAD_FUZZ=ON \
  -DTRUCKLOAD_APP=OFF -DTRUCKLOAD_TESTS=OFF -DTRUCKLOAD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"

# The seed corpus: the shipped files the entry reads, and a saved game of a short run.
corpus="$build/corpus/$target"
mkdir -p "$corpus" "$build/findings/$target"
case "$target" in
  level) cp "$root"/content/levels/*.json "$corpus/" ;;
  config) cp "$root/content/config.json" "$corpus/" ;;
  script) cp "$root"/tests/golden/scenarios/*.txt "$corpus/" ;;
  store)
    # A zero byte and then a store file: the entry reads the rest as a file's bytes.
    tmp="$(mktemp -d)"
    cmake --build "$root/build" --target truckload >/dev/null
    "$root/build/truckload" --headless --level 1 --data-dir "$tmp" --script "$root/tests/golden/scenarios/L1-win.txt" \
      --report /dev/null
    { printf '\0'; cat "$tmp/prefs.db"; } > "$corpus/saved-game"
    rm -rf "$tmp" ;;
esac
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/findings/$target/" "$corpus"
