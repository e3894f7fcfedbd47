// Filled shapes on an SDL_Renderer in canvas coordinates (1080 x 2400 reference
// pixels, origin bottom-left). Everything is triangles through SDL_RenderGeometry, so
// the same calls work on the software renderer of a headless screenshot and on a
// window's accelerated one. The painter owns the fit of the canvas into the target:
// one uniform scale, centred, with bars where the aspect differs.
//
// What is drawn is held as a list of steps until Flush, with a running signature of
// everything in it: a window can then tell that a frame is the one already on the
// screen before a single pixel is touched, and drop it (Discard).
#pragma once
#include <cstdint>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "app/sdl/SpriteCache.h"

namespace app {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Rgba&) const = default;
};

constexpr Rgba Mix(Rgba a, Rgba b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t + 0.5f);
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}
constexpr Rgba WithAlpha(Rgba c, float alpha) {
    float a = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(static_cast<float>(c.a) * a + 0.5f)};
}

// Where the canvas lands in the target: pixel = offset + canvas * scale, Y flipped.
struct Fit {
    float scale = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    int targetW = 1080, targetH = 2400;
    static Fit For(int targetW, int targetH);
    // The same, the canvas kept clear of the target's edges by these pixels (the screen's
    // safe areas: a notch, rounded corners, the system's bars over the page); the bars
    // around the canvas still fill the whole target.
    static Fit Within(int targetW, int targetH, const SDL_Rect& clear);
    glm::vec2 ToPixels(glm::vec2 canvas) const;
    glm::vec2 ToCanvas(glm::vec2 pixels) const;
    bool InsideCanvas(glm::vec2 pixels) const;
    SDL_Rect Viewport() const;
};

class Painter {
public:
    Painter(SDL_Renderer* r, Fit fit) : r_(r), fit_(fit) {}
    ~Painter() { Flush(); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    // Sends the steps held so far to the renderer; needed before drawing on it directly.
    void Flush();
    // Forgets the steps held so far: nothing of them reaches the renderer.
    void Discard();

    // What a frame is made of, shape by shape, for telling what changed from one frame
    // to the next: a hash of each drawing step and the pixels it can touch.
    struct Item {
        std::uint8_t kind;
        std::uint64_t hash;
        SDL_Rect bounds;  // target pixels
        bool operator==(const Item& o) const;
    };
    // Of everything drawn since the painter was made: equal signatures, equal pictures
    // (textures count by the key their caller gives, not by their address).
    std::uint64_t signature();
    // The items drawn so far, to compare the next frame with.
    std::vector<Item> TakeItems();
    // For a target that still shows the frame whose items are `shown`: draws again only
    // the parts of the picture where items differ, each clipped to its patch, with
    // every item that meets it, so the result is the picture a whole frame would give.
    // Returns the number of patches drawn (0: nothing differed). The steps are gone after.
    int FlushChanged(const std::vector<Item>& shown);

    SDL_Renderer* renderer() const { return r_; }
    const Fit& fit() const { return fit_; }
    // A shift of everything drawn, in canvas pixels (the camera shake).
    void setShift(glm::vec2 s) { shift_ = s; }
    glm::vec2 shift() const { return shift_; }

    // Bars black, canvas area cleared to `background`, drawing clipped to the canvas.
    void BeginFrame(Rgba background);

    // With a cache, the shapes drawn between BeginSprite and EndSprite become one picture,
    // copied from the cache when the same shapes stood at the same place the frame
    // before. The picture is the shapes' own, on nothing, so only opaque shapes make one:
    // with anything translucent among them (or text) they are drawn as they stand, which
    // is always right. Without a cache both do nothing.
    void setSprites(SpriteCache* cache) { sprites_ = cache; }
    // The surface a software renderer draws into when its target is the screen (null: not
    // known, or another renderer). A kept picture with see-through parts is then copied
    // onto it straight, run-length coded: its clear runs skipped, its solid runs copied
    // whole, where the renderer would weigh every pixel by its alpha. The pixels come out
    // the same, for a kept picture is solid or clear, pixel by pixel.
    void setSurface(SDL_Surface* s) { surface_ = s; }
    bool sprites() const { return sprites_ != nullptr; }
    // `movingKey` (not 0) names a thing on the move by what it looks like, with `anchor`
    // its place on the canvas: its picture is found again wherever it goes (to the nearest
    // whole pixel), which `movingKey` must then tell apart from every other look.
    void BeginSprite(std::uint64_t movingKey = 0, glm::vec2 anchor = {0.0f, 0.0f});
    // `look` (not 0): what the shapes show, every input of them, bit for bit; the next
    // frame may then Reuse the picture by it.
    void EndSprite(std::uint64_t look = 0);
    // Copies the kept picture of `look`, if there is one ready: true, and the caller draws
    // nothing of it; false, and the caller draws it between BeginSprite and EndSprite(look).
    bool Reuse(std::uint64_t look);

    void Triangles(const std::vector<glm::vec2>& pts, Rgba c);  // 3 points per triangle
    // A polygon that is star-shaped around `centre` (convex shapes, stars, hearts).
    void Fan(glm::vec2 centre, const std::vector<glm::vec2>& outline, Rgba c);
    void Polygon(const std::vector<glm::vec2>& convex, Rgba c);
    // A convex outline, in order either way round.
    void Convex(const std::vector<glm::vec2>& outline, Rgba c);
    void Rect(glm::vec2 min, glm::vec2 max, Rgba c);
    void RoundedRect(glm::vec2 min, glm::vec2 max, float radius, Rgba c);
    void Circle(glm::vec2 centre, float radius, Rgba c);
    void Ring(glm::vec2 centre, float outer, float inner, Rgba c);
    void Line(glm::vec2 a, glm::vec2 b, float width, Rgba c);
    // A rectangle turned by `angle` (radians, counter-clockwise) about its centre.
    void Box(glm::vec2 centre, glm::vec2 half, float angle, Rgba c);
    void RoundedBox(glm::vec2 centre, glm::vec2 half, float angle, float radius, Rgba c);
    void Outline(const std::vector<glm::vec2>& closed, float width, Rgba c);
    // A texture copied into a rectangle of target pixels, tinted. `key` names its content
    // (the same key, the same pixels); the texture must live until the next Flush.
    void Copy(SDL_Texture* t, const SDL_FRect& dst, Rgba tint, std::uint64_t key);

    // Segments for a circle of this canvas radius: enough to look round at the target's scale.
    int SegmentsFor(float radius) const;

private:
    struct Step {
        enum Kind : std::uint8_t { Begin, Fill, Geometry, Texture, Sprite } kind;
        SDL_BlendMode blend;
        Rgba c;
        SDL_FRect rect;              // Fill, Texture; Sprite: where its picture goes
        SDL_Texture* texture;        // Texture
        std::uint32_t first, count;  // Geometry: a run of verts_; Sprite: a run of inner_
        std::uint64_t key = 0;       // Sprite
        SpriteCache::Use use = SpriteCache::Use::Direct;  // Sprite
        bool opaque = false;         // Sprite: its picture covers its whole rectangle
        SDL_FPoint anchor{0.0f, 0.0f};  // Sprite: its object's place in its picture
    };
    SDL_Vertex V(glm::vec2 canvas, Rgba c) const;
    void Blend(Rgba c);
    // A new shape of triangles begins.
    void Geometry();
    void Push(const Step& s, const Item& item);
    // Sums up the shape being drawn, if any.
    void Close();
    void Play(const Step& s, const std::vector<SDL_Vertex>& verts);
    void PlayWithin(const SDL_Rect* area);
    // Plays steps in order, neighbouring shapes of one blending in one call, moved by
    // -offset target pixels.
    void PlaySteps(const Step* steps, std::size_t n, const SDL_Rect* area, const Item* items, SDL_Point offset);
    void PlaySprite(const Step& s);
    // Keeps the pixels of the picture `t` (the renderer's target now) for copying straight.
    void KeepPixels(std::uint64_t key, int w, int h, bool opaque);
    // Copies kept pixels onto surface_ within the renderer's clip; false when it cannot.
    bool CopyStraight(std::uint64_t key, const SDL_Rect& dst);
    bool Cacheable(std::size_t from) const;
    std::uint64_t LookOnTarget(std::uint64_t look) const;
    SDL_BlendMode blend_ = SDL_BLENDMODE_INVALID;
    SDL_Renderer* r_;
    Fit fit_;
    glm::vec2 shift_{0.0f};
    std::vector<SDL_Vertex> verts_;
    std::vector<Step> steps_;
    std::vector<Item> items_;  // one for each of steps_
    std::vector<SDL_Vertex> scratch_;
    std::vector<SDL_Vertex> ring_;  // Convex's outline
    bool closed_ = true;
    SpriteCache* sprites_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    std::vector<Step> inner_;  // the shapes of the sprites in steps_
    std::size_t spriteFrom_ = 0;
    int spriteDepth_ = 0;
    std::uint64_t movingKey_ = 0;
    glm::vec2 anchor_{0.0f};  // target pixels
};

// Points of simple shapes, centred on `c`, for Fan/Polygon.
std::vector<glm::vec2> CirclePoints(glm::vec2 c, float r, int segments);
std::vector<glm::vec2> StarPoints(glm::vec2 c, float outer, float inner, int points, float rotation = 0.0f);
std::vector<glm::vec2> HeartPoints(glm::vec2 c, float size, int segments);
std::vector<glm::vec2> BoxPoints(glm::vec2 centre, glm::vec2 half, float angle);

}  // namespace app
