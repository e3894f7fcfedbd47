// Filled shapes on an SDL_Renderer in canvas coordinates (1080 x 2400 reference
// pixels, origin bottom-left). Everything is triangles through SDL_RenderGeometry, so
// the same calls work on the software renderer of a headless screenshot and on a
// window's accelerated one. The painter owns the fit of the canvas into the target:
// one uniform scale, centred, with bars where the aspect differs.
#pragma once
#include <cstdint>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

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
    // Sends the shapes drawn so far to the renderer; needed before drawing on it directly.
    void Flush();

    SDL_Renderer* renderer() const { return r_; }
    const Fit& fit() const { return fit_; }
    // A shift of everything drawn, in canvas pixels (the camera shake).
    void setShift(glm::vec2 s) { shift_ = s; }
    glm::vec2 shift() const { return shift_; }

    // Bars black, canvas area cleared to `background`, drawing clipped to the canvas.
    void BeginFrame(Rgba background);

    void Triangles(const std::vector<glm::vec2>& pts, Rgba c);  // 3 points per triangle
    // A polygon that is star-shaped around `centre` (convex shapes, stars, hearts).
    void Fan(glm::vec2 centre, const std::vector<glm::vec2>& outline, Rgba c);
    void Polygon(const std::vector<glm::vec2>& convex, Rgba c);
    void Rect(glm::vec2 min, glm::vec2 max, Rgba c);
    void RoundedRect(glm::vec2 min, glm::vec2 max, float radius, Rgba c);
    void Circle(glm::vec2 centre, float radius, Rgba c);
    void Ring(glm::vec2 centre, float outer, float inner, Rgba c);
    void Line(glm::vec2 a, glm::vec2 b, float width, Rgba c);
    // A rectangle turned by `angle` (radians, counter-clockwise) about its centre.
    void Box(glm::vec2 centre, glm::vec2 half, float angle, Rgba c);
    void RoundedBox(glm::vec2 centre, glm::vec2 half, float angle, float radius, Rgba c);
    void Outline(const std::vector<glm::vec2>& closed, float width, Rgba c);

    // Segments for a circle of this canvas radius: enough to look round at the target's scale.
    int SegmentsFor(float radius) const;

private:
    SDL_Vertex V(glm::vec2 canvas, Rgba c) const;
    void Blend(Rgba c);
    SDL_BlendMode blend_ = SDL_BLENDMODE_INVALID;
    SDL_Renderer* r_;
    Fit fit_;
    glm::vec2 shift_{0.0f};
    std::vector<SDL_Vertex> verts_;
};

// Points of simple shapes, centred on `c`, for Fan/Polygon.
std::vector<glm::vec2> CirclePoints(glm::vec2 c, float r, int segments);
std::vector<glm::vec2> StarPoints(glm::vec2 c, float outer, float inner, int points, float rotation = 0.0f);
std::vector<glm::vec2> HeartPoints(glm::vec2 c, float size, int segments);
std::vector<glm::vec2> BoxPoints(glm::vec2 centre, glm::vec2 half, float angle);

}  // namespace app
