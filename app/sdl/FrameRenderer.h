// One picture of the game: the world from above, then the user interface over it, both
// fitted into the target with bars, and the camera shake the haptics ask for. The same
// code draws a window's frames and a headless screenshot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "app/sdl/Painter.h"
#include "app/sdl/SceneKey.h"
#include "app/sdl/SpriteCache.h"
#include "app/sdl/TextCache.h"

namespace eng {
class Engine;
}

namespace app {

// A short, fading shake of the world view: a medium impact nudges, a heavy one jolts.
class Shake {
public:
    void Kick(float strengthPx, double now);
    glm::vec2 Offset(double now) const;  // canvas pixels
    bool active(double now) const { return now - start_ < kLength && strength_ > 0; }
    static constexpr double kLength = 0.25;

private:
    double start_ = -1e9;
    float strength_ = 0.0f;
};

class FrameRenderer {
public:
    // `text` may be null: labels are then left out (a screenshot still shows the world).
    FrameRenderer(SDL_Renderer* r, std::unique_ptr<TextCache> text);
    // Draws the engine's current state into a target of w x h pixels (not presented).
    void Render(eng::Engine& e, int w, int h);
    // Draws only when the picture differs from the one this renderer drew last (or
    // `force`): true when it drew. While what the picture is drawn from stays the same
    // (SceneKey), the picture is not even built. A window that keeps what it showed presents only then.
    // On a target that keeps its pixels from frame to frame (setKeepsPixels) only the
    // parts that changed are drawn again.
    bool RenderIfChanged(eng::Engine& e, int w, int h, bool force);
    // The same, told by the engine whether anything changed in the frames since the last
    // call (eng::ChangeWatch): while nothing did and nothing on the screen moves on its own
    // clock, not even the sum is made, but every kQuietCheck frames.
    bool RenderIfChanged(eng::Engine& e, int w, int h, bool force, bool engineChanged);
    // Whether the target still holds the last frame when the next begins: true for a
    // software renderer's surface, false for a swapped GPU back buffer (the default).
    void setKeepsPixels(bool on) { keepsPixels_ = on; }
    // The surface a software renderer draws into (null: unknown, or a GPU's renderer):
    // kept pictures are then copied onto it straight (Painter::setSurface).
    void setSurface(SDL_Surface* s) { surface_ = s; }
    // The target's edges the canvas keeps clear of (Fit::Within); all zero by default.
    void setClearEdges(const SDL_Rect& clear) { clear_ = clear; }
    // Frames drawn since the renderer was made, and frames found unchanged and left out.
    long framesDrawn() const { return drawn_; }
    long framesSkipped() const { return skipped_; }
    // The player pressed at this canvas point at `now` (real seconds, the engine's): the
    // car under it lights up for a moment.
    void NotePress(glm::vec2 canvas, double now) {
        pressAt_ = canvas;
        pressTime_ = now;
    }
    static constexpr double kPressGlow = 0.25;  // seconds
    // Takes the haptics requested since the last call and starts their shake.
    void TakeHaptics(double now);
    Shake& shake() { return shake_; }
    TextCache* text() { return text_.get(); }
    const SpriteCache& sprites() const { return sprites_; }

private:
    SDL_Renderer* r_;
    std::unique_ptr<TextCache> text_;
    SpriteCache sprites_;
    Shake shake_;
    glm::vec2 pressAt_{0.0f};
    double pressTime_ = -1e9;
    bool haveLast_ = false;
    bool keepsPixels_ = false;
    SDL_Rect clear_{0, 0, 0, 0};
    SDL_Surface* surface_ = nullptr;
    std::uint64_t last_ = 0;
    std::vector<Painter::Item> shown_;  // of the last frame drawn
    long drawn_ = 0, skipped_ = 0;
    SceneKey lastKey_;
    bool haveKey_ = false;
    int quiet_ = 0;  // frames in a row left out by their sum alone
    std::int64_t changedAt_ = 0;  // the frame the engine last told of a change
    std::int64_t lookedAt_ = 0;   // the frame whose sum was last made
public:
    // Every this many quiet frames the sum is made anyway (and every this many quiet sums
    // the picture is built and drawn if it differs): the game's own fields that the
    // engine does not see reach the screen within a moment.
    static constexpr int kQuietCheck = 30;
};

}  // namespace app
