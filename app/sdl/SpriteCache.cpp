/*
 * Keeps finished pictures and decides by a frame counter when to make them and when to drop them.
 * A frame starts with NewFrame; Recall looks for a picture by what it shows, and after a miss Want
 * tells whether to draw directly, build or copy. A built picture comes in through Put, then
 * PutPixels, and Remember ties its look to its key. Asking stamps an entry with the current frame,
 * and NewFrame goes by the stamps.
 */
#include "app/sdl/SpriteCache.h"

#include <algorithm>
#include <vector>

namespace app {

SpriteCache::~SpriteCache() {
    for (auto& [key, e] : entries_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.pixels) SDL_FreeSurface(e.pixels);
    }
}

void SpriteCache::Drop(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    if (e.pixels) SDL_FreeSurface(e.pixels);
    e.texture = nullptr;
    e.pixels = nullptr;
}

namespace {
// What an entry costs to keep, its picture twice (the texture and its pixels) and a little
// for the entry itself, so that entries never made into pictures count too.
std::size_t BytesOf(SDL_Texture* t) {
    int w = 0, h = 0;
    if (t) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    // A 100 x 50 picture counts 2 * 4 * 100 * 50 + 256 = 40256 bytes; no texture counts 256.
    return 2u * 4u * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 256u;
}
}  // namespace

std::size_t SpriteCache::idleBytes() const {
    std::size_t idle = 0;
    for (const auto& [key, e] : entries_)
        if (e.wanted < frame_) idle += e.bytes;
    return idle;
}

void SpriteCache::NewFrame() {
    // From here frame_ - 1 is the frame just ended: going from 7 to 8 keeps entries stamped 7 and
    // makes those stamped 6 or less idle.
    ++frame_;
    std::size_t idle = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (e.wanted < frame_ - 1 && !e.lasting) {
            Drop(e);
            it = entries_.erase(it);
        } else {
            if (e.wanted < frame_ - 1) idle += e.bytes;
            ++it;
        }
    }
    if (idle > kIdleBytes) {
        // The pictures of things on the move asked for least lately go first.
        std::vector<std::pair<long, std::uint64_t>> old;
        for (const auto& [key, e] : entries_)
            if (e.wanted < frame_ - 1) old.emplace_back(e.wanted, key);
        std::sort(old.begin(), old.end());
        for (const auto& [wanted, key] : old) {
            // Trimming runs on down to three quarters, 18 MiB, so the next few idle pictures do
            // not set it off again.
            if (idle <= kIdleBytes * 3 / 4) break;
            auto it = entries_.find(key);
            idle -= it->second.bytes;
            Drop(it->second);
            entries_.erase(it);
        }
    }
    // Comes after the entries are dropped, so that a look whose picture has just gone goes too.
    for (auto it = looks_.begin(); it != looks_.end();) {
        if (it->second.wanted < frame_ - 1 || (it->second.look.key != 0 && !entries_.count(it->second.look.key)))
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
    if (it->second.look.key == 0) {
        it->second.wanted = frame_;
        return &it->second.look;
    }
    auto e = entries_.find(it->second.look.key);
    if (e == entries_.end() || !e->second.texture) return nullptr;
    it->second.wanted = frame_;
    // Stamps the picture as well, or NewFrame could drop it while its look is still in use.
    e->second.wanted = frame_;
    return &it->second.look;
}

SpriteCache::Use SpriteCache::Want(std::uint64_t key, bool lasting) {
    Entry& e = entries_[key];
    e.lasting = e.lasting || lasting;
    if (e.bytes == 0) e.bytes = BytesOf(nullptr);
    // A second request in the same frame does not count: first asked for in frame 5, a key gives
    // Direct throughout 5 and Build in 6, then Ready once Put has run.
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
    // The old pixels show the old picture, so PutPixels has to come after Put.
    if (e.pixels) SDL_FreeSurface(e.pixels);
    e.pixels = nullptr;
    e.texture = t;
    e.anchor = anchor;
    e.wanted = frame_;
    e.bytes = BytesOf(t);
    ++built_;
}

void SpriteCache::PutPixels(std::uint64_t key, SDL_Surface* s) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // The surface was handed over, so it is freed even with no entry to hold it.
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
