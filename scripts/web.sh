#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (truckload.html, .js, .wasm, .data),
# an installable app that plays offline (manifest, icons, favicon, the offline worker sw.js).
#
#   bash scripts/web.sh          build (installs from apt what is missing, as root)
#   bash scripts/web.sh --test   build, then play it in headless Chromium (tests/web/)
#
# The libraries the front end links (SDL2, SDL2_ttf with FreeType, SDL2_mixer, Box2D,
# SQLite) are built from Debian's own source packages, once, into a cache folder outside
# the source tree: $TRUCKLOAD_WEB_CACHE, else $XDG_CACHE_HOME/truckload-web, else
# ~/.cache/truckload-web. Sources come through a private apt configuration in that cache
# with a deb-src line, so the system's apt configuration is never touched. The compiler
# gets a private configuration and library cache there too: Debian's own is frozen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
run_test=0
for a in "$@"; do
  case "$a" in
    --test) run_test=1 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web: unknown argument '$a' (known: --test)" >&2; exit 2 ;;
  esac
done

jobs="${TRUCKLOAD_WEB_JOBS:-$(nproc)}"
cache="${TRUCKLOAD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/truckload-web}"
prefix="$cache/prefix"
mkdir -p "$cache"
log() { echo "web: $*"; }

# --- packages from apt ------------------------------------------------------------------
packages=(emscripten cmake python3 dpkg-dev xz-utils tcl nlohmann-json3-dev libglm-dev libcli11-dev fonts-dejavu-core
  librsvg2-bin)
if ((run_test)); then packages+=(chromium); fi
source "$root/scripts/packages.sh"
ensure_packages web --no-install-recommends "${packages[@]}"
# CI installs these alone before it builds the page beside the desktop build.
if [[ "${TRUCKLOAD_WEB_PACKAGES_ONLY:-}" == 1 ]]; then exit 0; fi

# --- the compiler's own configuration and cache -----------------------------------------
# Debian's configuration freezes the compiler's library cache under /usr/share; ours is
# a copy of it that may grow.
em="$cache/emscripten"
if [[ ! -f "$em/cache/sysroot_install.stamp" ]]; then
  log "copying the compiler's library cache"
  rm -rf "$em/cache.tmp"
  mkdir -p "$em"
  cp -a /usr/share/emscripten/cache "$em/cache.tmp"
  rm -f "$em/cache.tmp/cache.lock"
  mv "$em/cache.tmp" "$em/cache"
fi
sed -e '/^FROZEN_CACHE/d' -e '/^CACHE *=/d' /usr/share/emscripten/.emscripten >"$em/config.tmp"
printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$em/cache" >>"$em/config.tmp"
mv "$em/config.tmp" "$em/config"
export EM_CONFIG="$em/config" EM_CACHE="$em/cache"
# The linker's JavaScript passes need Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- the libraries, from Debian's source packages ---------------------------------------
# Each library is built once; its stamp in the prefix holds the recipe it was built with,
# so changing one library's options rebuilds that one alone.
src="$cache/src"
sources_fetched=0
fetch_sources() {
  ((sources_fetched)) && return 0
  local apt="$cache/apt"
  rm -rf "$src"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$src"
  # The system's mirrors and suites, as source lines, in a configuration of our own.
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } >"$apt/sources.list"
  local -a aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt" -o "Dir::Cache::archives=$apt/archives"
    -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  log "fetching the libraries' sources"
  apt-get "${aptopts[@]}" -q update >"$cache/fetch.log" 2>&1 &&
    (cd "$src" && apt-get "${aptopts[@]}" -q source libsdl2 libsdl2-ttf libsdl2-mixer freetype box2d sqlite3) \
      >>"$cache/fetch.log" 2>&1 ||
    { tail -30 "$cache/fetch.log" >&2; echo "web: fetching the library sources failed (log: $cache/fetch.log)" >&2; exit 1; }
  sources_fetched=1
}
dir_of() { find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | sort | head -1; }

# library NAME RECIPE BUILD-FUNCTION ARGS...: builds unless the stamp says it is done.
library() {
  local name="$1" want="$2"
  shift 2
  [[ "$(cat "$prefix/.stamp-$name" 2>/dev/null || true)" == "$want" ]] && return 0
  fetch_sources
  mkdir -p "$prefix"
  rm -f "$prefix/.stamp-$name"
  local t0=$SECONDS
  "$@"
  echo "$want" >"$prefix/.stamp-$name"
  log "built $name in $((SECONDS - t0)) s"
}

cm=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-Oz -DCMAKE_CXX_FLAGS=-Oz)
build_cmake() {  # name debian-source-package options...
  local name="$1" dir
  dir="$(dir_of "$2")"
  shift 2
  [[ -n "$dir" ]] || { echo "web: no source of $name in $src" >&2; exit 1; }
  log "building $name"
  rm -rf "$cache/build/$name"
  emcmake cmake -S "$dir" -B "$cache/build/$name" "${cm[@]}" "$@" >"$cache/build-$name.log" 2>&1 &&
    cmake --build "$cache/build/$name" -j"$jobs" >>"$cache/build-$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build-$name.log" 2>&1 ||
    { tail -40 "$cache/build-$name.log" >&2; echo "web: building $name failed (log: $cache/build-$name.log)" >&2; exit 1; }
}

build_sdl2() {
  # SDL's configure makes some 160 test builds, minutes on two cores; for the compiler and
  # SDL of Debian 12 their answers are recorded, for any other pairing they are asked.
  local -a seed=()
  if [[ "$(emcc -dumpversion 2>/dev/null)" == 3.1.6 && "$(basename "$(dir_of libsdl2)")" == libsdl2-2.26.5* ]]; then
    seed=(-C "$root/scripts/web/sdl2-emscripten-checks.cmake")
  fi
  # Only what the front end uses: video, events, audio, the renderer, opening an address;
  # no threads (the page has no shared memory), no joysticks, no sensors.
  build_cmake sdl2 libsdl2 "${seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_LOCALE=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_ASSEMBLY=OFF
}

build_sqlite() {
  local dir b="$cache/build/sqlite"
  dir="$(dir_of sqlite3)"
  log "building sqlite"
  rm -rf "$b"
  mkdir -p "$b" "$prefix/include" "$prefix/lib"
  (
    cd "$b"
    # The amalgamation is one C file made from the source tree by its own script.
    "$dir/configure" --disable-tcl --disable-readline --disable-threadsafe >configure.log 2>&1
    make -j"$jobs" sqlite3.c >>configure.log 2>&1
    # The page is one process: the write-ahead log keeps its index in memory (exclusive
    # locking) instead of a shared-memory file the page cannot map.
    emcc -Oz -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 \
      -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_SHARED_CACHE
    rm -f "$prefix/lib/libsqlite3.a"
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
  ) >>"$cache/build-sqlite.log" 2>&1 ||
    { tail -30 "$b/configure.log" "$cache/build-sqlite.log" >&2; echo "web: building sqlite failed" >&2; exit 1; }
}

headers_only() {
  # The system's own headers and package files, in the prefix.
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -a /usr/include/nlohmann /usr/include/glm /usr/include/CLI "$prefix/include/"
  cp -a /usr/share/cmake/nlohmann_json /usr/share/cmake/glm /usr/share/cmake/CLI11 "$prefix/share/cmake/"
}

library sdl2 "2 ${cm[*]}" build_sdl2
library freetype "1" build_cmake freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
library sdl2-ttf "1" build_cmake sdl2-ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON
# The sounds are synthesised in memory: no decoder of any format is needed.
library sdl2-mixer "1" build_cmake sdl2-mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=OFF -DSDL2MIXER_INSTALL=ON
library box2d "1" build_cmake box2d box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF
library sqlite "2 wal-exclusive" build_sqlite
library headers "1" headers_only

if [[ "${TRUCKLOAD_WEB_LIBS_ONLY:-}" == 1 ]]; then exit 0; fi

# --- the game ------------------------------------------------------------------------------
out="$root/build-web"
# Warnings are the native build's to hold to (CI builds it with -Werror); clang's extra
# ones are shown here but must not stop a page that builds.
werror=OFF
mkdir -p "$out"
log "building the game into $out"
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DTRUCKLOAD_WERROR="$werror" \
  -DTRUCKLOAD_APP=ON -DTRUCKLOAD_TESTS=OFF -DTRUCKLOAD_BENCH=OFF \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Os" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; echo "web: configuring the game failed" >&2; exit 1; }
# The page, then what makes it an app (app/web/publish.py: icons, manifest, the worker).
cmake --build "$out" -j"$jobs" --target truckload truckload_app
log "built $out/truckload.html; serve it with:  python3 -m http.server -d build-web 8000"

if ((run_test)); then
  python3 "$root/tests/web/play_in_browser.py" --dir "$out" --artifacts "$out/artifacts"
fi
