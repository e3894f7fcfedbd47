// PNG files of the game's pictures, written fast: a 1080 x 2400 screenshot is ten
// megabytes of pixels, and a general writer at its usual settings spends most of a
// screenshot's time squeezing them. Ours are flat shapes, so each row is stored as the
// difference to its left neighbour (runs of zeros), packed with zlib's run-length mode at
// its fastest level, in strips side by side on a few threads. The pixels go straight from
// the surface's rows: no converted copy of the whole picture.
#pragma once
#include <string>

#include <SDL.h>

#include "engine/Result.h"

namespace app {

// `s` must hold 32-bit pixels (ARGB8888 or RGB888); the file gets their RGB, opaque.
eng::Result<> WritePng(SDL_Surface* s, const std::string& file);

}  // namespace app
