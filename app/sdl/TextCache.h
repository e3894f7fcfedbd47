// Labels in DejaVu through SDL2_ttf. Rendered strings are kept as textures, keyed by
// text, pixel size and weight, and tinted at draw time, so a label that does not change
// costs one texture copy a frame. The font is found by its Debian path, or in the folder
// named by TRUCKLOAD_FONT_DIR.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/Result.h"

namespace app {

struct FontFiles {
    std::string regular, bold;
};

// The DejaVu files to use: in `dir` if given, else in $TRUCKLOAD_FONT_DIR, else in
// /usr/share/fonts/truetype/dejavu; or a message naming what is missing.
eng::Result<FontFiles> FindFonts(const std::string& dir);

class TextCache {
public:
    TextCache(SDL_Renderer* r, FontFiles files);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    // A white rendering of `text` at `px` pixels, wrapped at `wrapPx` (0: only at line
    // breaks). Null texture when the text is empty or the font cannot be opened.
    const Entry& Get(const std::string& text, int px, bool bold, int wrapPx);
    std::size_t size() const { return entries_.size(); }
    // Names the pixels Get returns for these arguments, for a painter's signature.
    static std::uint64_t KeyOf(const std::string& text, int px, bool bold, int wrapPx);
    // A frame begins: textures pushed out of the cache during the last one go now. A
    // texture handed out stays alive until the frame after, so a frame held back for
    // drawing never points at a texture that is gone.
    void NewFrame();
    std::size_t renders() const { return renders_; }

private:
    using Key = std::tuple<std::string, int, bool, int>;
    TTF_Font* Font(int px, bool bold);
    SDL_Renderer* r_;
    FontFiles files_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<Key, std::pair<Entry, std::list<Key>::iterator>> entries_;
    std::list<Key> lru_;  // most recent at the front
    std::size_t renders_ = 0;
    Entry empty_;
    std::vector<SDL_Texture*> retired_;
};

}  // namespace app
