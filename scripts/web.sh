#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (truckload.html, .js, .wasm, .data).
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
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web: unknown argument '$a' (known: --test)" >&2; exit 2 ;;
  esac
done

jobs="$(nproc)"
cache="${TRUCKLOAD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/truckload-web}"
# Raise this whenever the recipe below changes what ends up in the cache.
recipe=1
prefix="$cache/prefix"
mkdir -p "$cache"
log() { echo "web: $*"; }

# --- packages from apt ------------------------------------------------------------------
packages=(emscripten cmake python3 dpkg-dev xz-utils tcl nlohmann-json3-dev libglm-dev libcli11-dev fonts-dejavu-core)
if ((run_test)); then packages+=(chromium); fi
missing=()
for p in "${packages[@]}"; do
  if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" != "installed" ]]; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} > 0)); then
  if [[ "$(id -u)" == 0 ]]; then
    log "installing ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "web: these packages are missing: ${missing[*]}" >&2
    echo "web: install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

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
build_libraries() {
  local apt="$cache/apt" src="$cache/src"
  rm -rf "$src" "$prefix"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$src" "$prefix"
  # The same mirrors and suites as the system's, as source lines.
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } >"$apt/sources.list"
  local -a aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt" -o "Dir::Cache::archives=$apt/archives"
    -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  log "fetching library sources"
  apt-get "${aptopts[@]}" -q update
  (cd "$src" && apt-get "${aptopts[@]}" -q source libsdl2 libsdl2-ttf libsdl2-mixer freetype box2d sqlite3 >"$src/fetch.log" 2>&1) ||
    { cat "$src/fetch.log" >&2; echo "web: fetching the library sources failed" >&2; exit 1; }
  dir_of() { find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | sort | head -1; }

  local -a cm=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-Oz -DCMAKE_CXX_FLAGS=-Oz)
  build_cmake() {  # name source-dir options...
    local name="$1" dir="$2"
    shift 2
    log "building $name"
    emcmake cmake -S "$dir" -B "$cache/build/$name" "${cm[@]}" "$@" >"$cache/build-$name.log" 2>&1 &&
      cmake --build "$cache/build/$name" -j"$jobs" >>"$cache/build-$name.log" 2>&1 &&
      cmake --install "$cache/build/$name" >>"$cache/build-$name.log" 2>&1 ||
      { tail -40 "$cache/build-$name.log" >&2; echo "web: building $name failed (log: $cache/build-$name.log)" >&2; exit 1; }
  }

  # Only what the front end uses: video, events, audio, the renderer; no threads (the
  # page has no shared memory), no joysticks, no sensors.
  build_cmake sdl2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_ASSEMBLY=OFF
  build_cmake freetype "$(dir_of freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_cmake sdl2-ttf "$(dir_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_INSTALL=ON
  # The sounds are synthesised in memory: no decoder of any format is needed.
  build_cmake sdl2-mixer "$(dir_of libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=OFF -DSDL2MIXER_INSTALL=ON
  build_cmake box2d "$(dir_of box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  build_sqlite "$(dir_of sqlite3)"

  # Header-only libraries: the system's own headers and package files, in the prefix.
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -a /usr/include/nlohmann /usr/include/glm /usr/include/CLI "$prefix/include/"
  cp -a /usr/share/cmake/nlohmann_json /usr/share/cmake/glm /usr/share/cmake/CLI11 "$prefix/share/cmake/"
}

build_sqlite() {
  local dir="$1" b="$cache/build/sqlite"
  log "building sqlite"
  mkdir -p "$b" "$prefix/include" "$prefix/lib"
  (
    cd "$b"
    # The amalgamation is one C file made from the source tree by its own script.
    if [[ ! -f sqlite3.c ]]; then
      "$dir/configure" --disable-tcl --disable-readline --disable-threadsafe >../sqlite-configure.log 2>&1
      make -j"$jobs" sqlite3.c >>../sqlite-configure.log 2>&1
    fi
    # No write-ahead log in the page: it needs shared memory between processes.
    emcc -Oz -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION \
      -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_SHARED_CACHE
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
  ) || { tail -30 "$cache/build/sqlite-configure.log" >&2; echo "web: building sqlite failed" >&2; exit 1; }
}

if [[ "$(cat "$prefix/.recipe" 2>/dev/null || true)" != "$recipe" ]]; then
  build_libraries
  echo "$recipe" >"$prefix/.recipe"
  log "libraries ready in $prefix"
fi

if [[ "${TRUCKLOAD_WEB_LIBS_ONLY:-}" == 1 ]]; then exit 0; fi

# --- the game ------------------------------------------------------------------------------
out="$root/build-web"
werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi
mkdir -p "$out"
log "building the game into $out"
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DTRUCKLOAD_WERROR="$werror" \
  -DTRUCKLOAD_APP=ON -DTRUCKLOAD_TESTS=OFF -DTRUCKLOAD_BENCH=OFF \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Os" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; echo "web: configuring the game failed" >&2; exit 1; }
cmake --build "$out" -j"$jobs" --target truckload
log "built $out/truckload.html; serve it with:  python3 -m http.server -d build-web 8000"

if ((run_test)); then
  python3 "$root/tests/web/play_in_browser.py" --dir "$out" --artifacts "$out/artifacts"
fi
