#include "app/sdl/FrameRenderer.h"

#include <algorithm>
#include <cmath>

#include "app/sdl/Palette.h"
#include "app/sdl/SceneKey.h"
#include "app/sdl/UiRenderer.h"
#include "app/sdl/WorldRenderer.h"
#include "engine/Engine.h"
#include "scenes/GameView.h"

namespace app {

void Shake::Kick(float strengthPx, double now) {
    // A kick during a shake keeps the stronger of the two.
    float left = active(now) ? strength_ * static_cast<float>(1.0 - (now - start_) / kLength) : 0.0f;
    // A kick of 8 coming 0.05 s after one of 18 finds 18 * (1 - 0.05 / 0.25) = 14.4 left, so 14.4
    // runs again for the full length.
    strength_ = std::max(strengthPx, left);
    start_ = now;
}

glm::vec2 Shake::Offset(double now) const {
    double t = now - start_;
    if (t < 0 || t >= kLength || strength_ <= 0) return {0, 0};
    float fade = static_cast<float>(1.0 - t / kLength);
    float a = static_cast<float>(t) * 70.0f;
    // Squaring the fade makes the shake die quickly: halfway through, a quarter of the strength is
    // left.
    return glm::vec2(std::sin(a), std::cos(a * 1.3f)) * strength_ * fade * fade;
}

FrameRenderer::FrameRenderer(SDL_Renderer* r, std::unique_ptr<TextCache> text) : r_(r), text_(std::move(text)), sprites_(r) {}

void FrameRenderer::TakeHaptics(double now) {
    for (const scenes::Bump& b : scenes::TakeBumps()) shake_.Kick(b.heavy ? 18.0f : 8.0f, now);
}

void FrameRenderer::Render(eng::Engine& e, int w, int h) { RenderIfChanged(e, w, h, true); }

bool FrameRenderer::RenderIfChanged(eng::Engine& e, int w, int h, bool force, bool engineChanged) {
    const std::int64_t frame = e.time().frameCount;
    if (engineChanged) changedAt_ = frame;
    const double now = e.time().unscaledTime;
    const double sincePress = now - pressTime_;
    // A pressed button keeps its look for some frames after the press, and a press glow
    // and a shake fade on the clock: none of it is a change the engine sees.
    const bool onItsOwn = !haveKey_ || lastKey_.animating || (sincePress >= 0.0 && sincePress < kPressGlow) || shake_.active(now) ||
                          frame - changedAt_ <= UiRenderer::kPressedFrames;
    if (!force && !onItsOwn && frame - lookedAt_ < kQuietCheck) {
        ++skipped_;
        return false;
    }
    return RenderIfChanged(e, w, h, force);
}

bool FrameRenderer::RenderIfChanged(eng::Engine& e, int w, int h, bool force) {
    lookedAt_ = e.time().frameCount;
    WorldView view = scenes::CaptureWorld(e);
    const double now = e.time().unscaledTime;
    const double sincePress = now - pressTime_;
    const bool pressing = sincePress >= 0.0 && sincePress < kPressGlow;
    // What the picture is drawn from, summed up: while it stays, nothing is drawn, not even
    // in memory. Once in a while the picture is built all the same and compared, so that
    // whatever the sum leaves out still reaches the screen within a moment.
    SceneKey key = KeyOf(view, e, UiRenderer::kPressedFrames);
    key.sum ^= static_cast<std::uint64_t>(w) << 40 ^ static_cast<std::uint64_t>(h) << 20 ^ (text_ ? 1u : 0u);
    key.sum = (key.sum ^ static_cast<std::uint64_t>(clear_.x) << 48 ^ static_cast<std::uint64_t>(clear_.y) << 32 ^
               static_cast<std::uint64_t>(clear_.w) << 16 ^ static_cast<std::uint64_t>(clear_.h)) * 0x100000001B3ull;
    key.animating = key.animating || pressing || shake_.active(now);
    if (!force && haveKey_ && key == lastKey_ && ++quiet_ < kQuietCheck) {
        ++skipped_;
        return false;
    }
    quiet_ = 0;
    lastKey_ = key;
    haveKey_ = true;

    if (text_) text_->NewFrame();
    sprites_.NewFrame();
    Painter p(r_, Fit::Within(w, h, clear_));
    p.setSprites(&sprites_);
    p.setSurface(surface_);
    p.BeginFrame(kGround);
    // The shake runs on real time: a paused game still feels the last bump settle.
    p.setShift(shake_.Offset(now));
    WorldRenderer world(p, e.camera());
    if (pressing) world.SetPress(e.camera().ScreenToWorld(pressAt_), static_cast<float>(1.0 - sincePress / kPressGlow));
    world.Draw(view);
    p.setShift({0, 0});
    UiRenderer(p, text_.get()).Draw(e);
    const std::uint64_t signature = p.signature();
    if (!force && haveLast_ && signature == last_) {
        p.Discard();
        ++skipped_;
        return false;
    }
    std::vector<Painter::Item> items = p.TakeItems();
    if (!force && haveLast_ && keepsPixels_)
        p.FlushChanged(shown_);
    else
        p.Flush();
    SDL_RenderSetClipRect(r_, nullptr);
    shown_ = std::move(items);
    haveLast_ = true;
    last_ = signature;
    ++drawn_;
    return true;
}

}  // namespace app
