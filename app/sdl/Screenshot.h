// Pictures with no display: the frame drawn by the software renderer onto a surface in
// memory and written as PNG. No window, no X server; SDL's video subsystem is not needed.
#pragma once
#include <string>

#include <SDL.h>

#include "app/sdl/TextCache.h"
#include "engine/Result.h"

namespace eng {
class Engine;
}

namespace app {

// The engine's current frame on a new 32-bit surface (never null; the caller frees it),
// or why it could not be drawn. With `fonts` null the labels are left out.
eng::Result<SDL_Surface*> RenderToSurface(eng::Engine& e, int w, int h, const FontFiles* fonts);

// The frame as a PNG file.
eng::Result<> SaveScreenshot(eng::Engine& e, int w, int h, const std::string& file, const FontFiles* fonts);

// The colour of one pixel of a surface made by RenderToSurface.
struct Pixel {
    int r = 0, g = 0, b = 0;
};
Pixel PixelAt(SDL_Surface* s, int x, int y);

}  // namespace app
