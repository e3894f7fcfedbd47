/*
 * Finds the DejaVu font files and turns strings into textures that are kept for reuse. Get looks
 * in the map; on a miss it renders the string and stores the result, dropping the entry used
 * longest ago once the cache is full. Dropped textures wait in retired_ until NewFrame, which has
 * to be called between frames for them to be freed.
 */
#include "app/sdl/TextCache.h"

#include <cstdlib>
#include <filesystem>

namespace app {

namespace {
constexpr std::size_t kMaxEntries = 384;
}

eng::Result<FontFiles> FindFonts(const std::string& dir) {
    std::string folder = dir;
    std::string from = "the font folder given";
    if (folder.empty())
        if (const char* env = std::getenv("TRUCKLOAD_FONT_DIR"); env && *env) {
            folder = env;
            from = "TRUCKLOAD_FONT_DIR";
        }
    if (folder.empty()) {
        folder = "/usr/share/fonts/truetype/dejavu";
        from = "the default font folder (install fonts-dejavu-core, or set TRUCKLOAD_FONT_DIR)";
    }
    namespace fs = std::filesystem;
    FontFiles f{(fs::path(folder) / "DejaVuSans.ttf").string(), (fs::path(folder) / "DejaVuSans-Bold.ttf").string()};
    std::error_code ec;
    if (!fs::is_regular_file(f.regular, ec)) return eng::Fail("font not found: " + f.regular + " (from " + from + ")");
    // The bold face is a nicety: without it bold labels use the regular one.
    if (!fs::is_regular_file(f.bold, ec)) f.bold = f.regular;
    return f;
}

TextCache::TextCache(SDL_Renderer* r, FontFiles files) : r_(r), files_(std::move(files)) {}

// Textures and fonts are freed through SDL and SDL_ttf, so the renderer and the font library must
// still be up here.
TextCache::~TextCache() {
    NewFrame();
    for (auto& [k, v] : entries_)
        if (v.first.texture) SDL_DestroyTexture(v.first.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

void TextCache::NewFrame() {
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    retired_.clear();
}

std::uint64_t TextCache::KeyOf(const std::string& text, int px, bool bold, int wrapPx) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    for (int v : {px, bold ? 1 : 0, wrapPx}) h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
    return h;
}

TTF_Font* TextCache::Font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? files_.bold : files_.regular).c_str(), px);
    // A failed open is stored as null too, so it is not tried again for each label.
    fonts_[key] = f;
    return f;
}

const TextCache::Entry& TextCache::Get(const std::string& text, int px, bool bold, int wrapPx) {
    if (text.empty() || px <= 0) return empty_;
    Key key{text, px, bold, wrapPx};
    if (auto it = entries_.find(key); it != entries_.end()) {
        // splice moves the list node without copying it, so the iterator held in the map stays
        // valid.
        lru_.splice(lru_.begin(), lru_, it->second.second);
        return it->second.first;
    }
    Entry e;
    if (TTF_Font* f = Font(px, bold)) {
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapPx));
        if (s) {
            e.texture = SDL_CreateTextureFromSurface(r_, s);
            e.w = s->w;
            e.h = s->h;
            if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
            ++renders_;
        }
    }
    // Runs before the insert, so the map never exceeds kMaxEntries. The texture is retired, not
    // destroyed, as the current frame may still draw it.
    if (entries_.size() >= kMaxEntries) {
        // Counters and timers make a new string every second; the oldest go first.
        Key old = lru_.back();
        lru_.pop_back();
        auto it = entries_.find(old);
        if (it->second.first.texture) retired_.push_back(it->second.first.texture);
        entries_.erase(it);
    }
    lru_.push_front(key);
    // A failed render is stored as well, with a null texture. Map nodes do not move, so the
    // returned reference lasts until this entry is evicted.
    auto [it, inserted] = entries_.emplace(key, std::make_pair(e, lru_.begin()));
    return it->second.first;
}

}  // namespace app
