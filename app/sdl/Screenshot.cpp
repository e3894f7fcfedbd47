/*
 * Draws one frame into memory with SDL's software renderer and hands it on as a surface, a PNG
 * file or single pixels. RenderToSurface makes the surface, the renderer and the fonts in turn,
 * and a failure on the way frees what was made before it. The surface outlives the renderer;
 * SaveScreenshot frees it whether or not the file was written.
 */
#include "app/sdl/Screenshot.h"

#include <memory>

#include <SDL_ttf.h>

#include "app/sdl/FrameRenderer.h"
#include "app/sdl/PngWriter.h"

namespace app {

eng::Result<SDL_Surface*> RenderToSurface(eng::Engine& e, int w, int h, const FontFiles* fonts) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return eng::Fail(std::string("cannot make a ") + std::to_string(w) + "x" + std::to_string(h) + " picture: " + SDL_GetError());
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        std::string why = std::string("no software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface);
        return eng::Fail(why);
    }
    // Remembers whether the library was started here, so that TTF_Quit below does not close it
    // under a program already using it.
    bool startedFonts = false;
    std::unique_ptr<TextCache> text;
    if (fonts) {
        if (TTF_WasInit() == 0) {
            if (TTF_Init() != 0) {
                std::string why = std::string("cannot start the font library: ") + TTF_GetError();
                SDL_DestroyRenderer(r);
                SDL_FreeSurface(surface);
                return eng::Fail(why);
            }
            startedFonts = true;
        }
        text = std::make_unique<TextCache>(r, *fonts);
    }
    {
        // A still picture does not shake: the haptics are left for whoever runs the game.
        FrameRenderer frame(r, std::move(text));
        frame.setSurface(surface);
        frame.Render(e, w, h);
        // Makes SDL carry out the drawing still queued, so the pixels are in the surface before it
        // is read.
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    if (startedFonts) TTF_Quit();
    return surface;
}

eng::Result<> SaveScreenshot(eng::Engine& e, int w, int h, const std::string& file, const FontFiles* fonts) {
    eng::Result<SDL_Surface*> s = RenderToSurface(e, w, h, fonts);
    if (!s) return eng::Fail(s.error());
    eng::Result<> written = WritePng(*s, file);
    SDL_FreeSurface(*s);
    return written;
}

// Outside the picture, or with no surface, the answer is black.
Pixel PixelAt(SDL_Surface* s, int x, int y) {
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {};
    // Rows lie pitch bytes apart, which may be more than four times the width.
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
    std::uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace app
