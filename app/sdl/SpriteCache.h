// Pictures of shapes drawn once and then copied: a car at rest, a truck, a queue spot, a
// panel, the lot's whole static layer. Filling a car's few hundred triangles pixel by
// pixel costs the software renderer many times what copying its finished picture does,
// and most of a frame is the same shapes where they stood the frame before.
//
// A picture is known by a key made from its shapes relative to its own corner, in target
// pixels: the same shapes at a whole-pixel offset are the same picture, so a car that has
// not moved is found again, pixel for pixel, and one at a new place is a new picture. A
// thing on the move is known instead by what it is (a red car at this heading and size)
// and its picture is copied to the whole pixel nearest its place: half a pixel off at
// most, while it moves. A picture seen in one frame only is drawn as it stands: making it
// pays only when it is copied again. Pictures not asked for in the last frame are let go,
// but for those of things on the move, which the next car to take the same turn asks for
// again: of those, the ones asked for least lately go once they hold more than
// kIdleBytes.
#pragma once
#include <cstdint>
#include <unordered_map>

#include <SDL.h>

namespace app {

class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* r) : r_(r) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // A new frame begins: what the frame before did not ask for goes.
    void NewFrame();
    // What a frame does with a picture it asks for: draw the shapes as they are (seen for
    // the first time), draw them into a new picture (seen in the frame before too), or
    // copy the picture there is.
    enum class Use : std::uint8_t { Direct, Build, Ready };
    // `lasting`: the picture of a thing on the move, kept a while after the last frame
    // that asked for it.
    Use Want(std::uint64_t key, bool lasting = false);
    // The picture for `key`, or null; `anchor`, when given, is told the point of the
    // picture that stands for its object's place (see Put).
    SDL_Texture* Find(std::uint64_t key, SDL_FPoint* anchor = nullptr) const;
    // Keeps a picture made for `key` (the cache owns it from now on). `anchor`: the point of
    // the picture, in its own pixels, where its object's place was when it was drawn.
    void Put(std::uint64_t key, SDL_Texture* t, SDL_FPoint anchor = {0.0f, 0.0f});
    // The same picture as run-length coded pixels, for a painter that copies straight onto
    // the surface a software renderer draws into (see Painter::setSurface); the cache owns
    // it from now on. Null when there is none.
    void PutPixels(std::uint64_t key, SDL_Surface* s);
    SDL_Surface* FindPixels(std::uint64_t key) const;

    // A picture can also be known by what it shows (a car of this colour at this place
    // and heading): a frame that finds it so need not even work out its shapes.
    struct Look {
        std::uint64_t key = 0;  // of the picture; 0: it shows nothing (it lies wholly off the canvas)
        SDL_Rect at{0, 0, 0, 0};
        bool opaque = false;
    };
    void Remember(std::uint64_t look, const Look& l);
    // The picture known by `look`, when it is kept and ready to copy (marked as asked for).
    const Look* Recall(std::uint64_t look);

    SDL_Renderer* renderer() const { return r_; }
    std::size_t size() const { return entries_.size(); }
    long built() const { return built_; }
    // What the pictures not asked for in the last frame hold, in bytes.
    std::size_t idleBytes() const;
    static constexpr std::size_t kIdleBytes = 24u << 20;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;
        SDL_FPoint anchor{0.0f, 0.0f};
        long wanted = -1;  // the last frame that asked for it
        bool lasting = false;
        std::size_t bytes = 0;  // of its picture and pixels
    };
    void Drop(Entry& e);
    SDL_Renderer* r_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    struct Named {
        Look look;
        long wanted = -1;
    };
    std::unordered_map<std::uint64_t, Named> looks_;
    long frame_ = 0;
    long built_ = 0;
};

}  // namespace app
