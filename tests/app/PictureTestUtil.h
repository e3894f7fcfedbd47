// What the picture tests share: an owned SDL surface and pixel comparisons that print
// readably when they fail.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>

#include "app/sdl/Painter.h"
#include "app/sdl/Screenshot.h"

namespace picture_test {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

inline bool Near(app::Pixel p, app::Rgba c, int tol = 3) {
    return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
}

inline std::string Show(app::Pixel p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

}  // namespace picture_test
