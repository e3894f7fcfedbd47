#include "app/sdl/SpriteCache.h"

namespace app {

SpriteCache::~SpriteCache() {
    for (auto& [key, e] : entries_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.pixels) SDL_FreeSurface(e.pixels);
    }
}

void SpriteCache::NewFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.wanted < frame_ - 1) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            if (it->second.pixels) SDL_FreeSurface(it->second.pixels);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = looks_.begin(); it != looks_.end();) {
        if (it->second.wanted < frame_ - 1 || !entries_.count(it->second.look.key))
            it = looks_.erase(it);
        else
            ++it;
    }
}

void SpriteCache::Remember(std::uint64_t look, const Look& l) {
    Named& n = looks_[look];
    n.look = l;
    n.wanted = frame_;
}

const SpriteCache::Look* SpriteCache::Recall(std::uint64_t look) {
    auto it = looks_.find(look);
    if (it == looks_.end()) return nullptr;
    auto e = entries_.find(it->second.look.key);
    if (e == entries_.end() || !e->second.texture) return nullptr;
    it->second.wanted = frame_;
    e->second.wanted = frame_;
    return &it->second.look;
}

SpriteCache::Use SpriteCache::Want(std::uint64_t key) {
    Entry& e = entries_[key];
    const bool seenBefore = e.wanted >= 0 && e.wanted < frame_;
    e.wanted = frame_;
    if (e.texture) return Use::Ready;
    return seenBefore ? Use::Build : Use::Direct;
}

SDL_Texture* SpriteCache::Find(std::uint64_t key, SDL_FPoint* anchor) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    if (anchor) *anchor = it->second.anchor;
    return it->second.texture;
}

void SpriteCache::Put(std::uint64_t key, SDL_Texture* t, SDL_FPoint anchor) {
    Entry& e = entries_[key];
    if (e.texture && e.texture != t) SDL_DestroyTexture(e.texture);
    if (e.pixels) SDL_FreeSurface(e.pixels);
    e.pixels = nullptr;
    e.texture = t;
    e.anchor = anchor;
    e.wanted = frame_;
    ++built_;
}

void SpriteCache::PutPixels(std::uint64_t key, SDL_Surface* s) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        SDL_FreeSurface(s);
        return;
    }
    if (it->second.pixels && it->second.pixels != s) SDL_FreeSurface(it->second.pixels);
    it->second.pixels = s;
}

SDL_Surface* SpriteCache::FindPixels(std::uint64_t key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.pixels;
}

}  // namespace app
