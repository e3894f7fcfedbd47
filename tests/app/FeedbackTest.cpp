// What the player sees besides the pieces: each effect the scenes play is drawn while it
// plays and gone once it ends, the wrong-move effects do not all look the same, and a
// haptic shakes the view briefly, a heavy one more than a medium one.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/sdl/FrameRenderer.h"
#include "app/sdl/Screenshot.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "sdk/Haptics.h"
#include "tests/app/PictureTestUtil.h"

namespace feedback_test {

namespace {

using picture_test::Picture;

// Pixels that differ between two pictures of the same size.
int Changed(SDL_Surface* a, SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            app::Pixel p = app::PixelAt(a, x, y), q = app::PixelAt(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
        }
    return n;
}

class EffectPictures : public ::testing::Test {
protected:
    eng::Engine engine;
    Picture Render() {
        auto drawn = app::RenderToSurface(engine, 270, 600, nullptr);
        EXPECT_TRUE(drawn) << drawn.error();
        Picture p(drawn.value_or(nullptr));
        return p;
    }
};

// The kinds the level scene and its objects give their effects.
const char* const kKinds[] = {"smoke", "sparkle", "parked", "smash", "confetti", "oops", "nope", "blocked", "cross", "shake"};

TEST_F(EffectPictures, EveryKindIsDrawnWhilePlayingAndGoneWhenOver) {
    Picture empty = Render();
    for (const char* kind : kKinds) {
        eng::GameObject* g = engine.CreateObject(kind);
        auto* fx = g->AddComponent<eng::ParticleSystem>();
        fx->kind = kind;
        fx->duration = 1.0f;
        fx->Play();
        engine.Step(0.3);
        Picture playing = Render();
        EXPECT_GT(Changed(empty.get(), playing.get()), 20) << kind << " draws nothing while playing";
        engine.Step(1.0);
        Picture over = Render();
        EXPECT_EQ(Changed(empty.get(), over.get()), 0) << kind << " is still drawn after it ended";
        engine.Destroy(g);
        engine.Step(0.01);
    }
}

// The game pauses (time scale 0) 1.5 s after a win, under its panel: the confetti keeps
// falling on real time and ends on time, where an effect on game time stands still.
TEST_F(EffectPictures, CelebrationsFallOnWhileTheGameIsPaused) {
    eng::GameObject* g = engine.CreateObject("WinConfetti");
    auto* confetti = g->AddComponent<eng::ParticleSystem>();
    confetti->kind = "confetti";
    confetti->duration = 2.0f;
    confetti->realTime = true;
    eng::GameObject* s = engine.CreateObject("Smoke");
    auto* smoke = s->AddComponent<eng::ParticleSystem>();
    smoke->kind = "smoke";
    smoke->duration = 2.0f;
    confetti->Play();
    smoke->Play();
    engine.Step(0.5);
    engine.setTimeScale(0.0);
    engine.Step(0.5);
    Picture a = Render();
    engine.Step(0.5);
    Picture b = Render();
    EXPECT_NEAR(confetti->age(), 1.5, 1e-9);
    EXPECT_NEAR(smoke->age(), 0.5, 1e-9) << "game time stands still while paused";
    EXPECT_GT(Changed(a.get(), b.get()), 100) << "the confetti froze in mid-air";
    engine.Step(1.0);
    EXPECT_FALSE(confetti->isPlaying()) << "two seconds of real time and it is over";
    EXPECT_TRUE(smoke->isPlaying());
}

TEST_F(EffectPictures, TheWrongMoveEffectsLookDifferentFromEachOther) {
    std::map<std::string, Picture> shots;
    for (const char* kind : {"oops", "nope", "blocked", "shake"}) {
        eng::GameObject* g = engine.CreateObject(kind);
        auto* fx = g->AddComponent<eng::ParticleSystem>();
        fx->kind = kind;
        fx->Play();
        engine.Step(0.25);
        shots[kind] = Render();
        engine.Destroy(g);
        engine.Step(0.01);
    }
    for (auto a = shots.begin(); a != shots.end(); ++a)
        for (auto b = std::next(a); b != shots.end(); ++b)
            EXPECT_GT(Changed(a->second.get(), b->second.get()), 50) << a->first << " looks like " << b->first;
}

TEST(Shake, AHapticShakesTheViewBrieflyAndAHeavyOneMore) {
    eng::Engine engine;  // haptics are stamped with the engine's frame
    sdk::Haptics::Drain();
    auto peak = [](app::Shake& s, double from) {
        float most = 0;
        for (double t = from; t < from + app::Shake::kLength; t += 0.005) most = std::max(most, glm::length(s.Offset(t)));
        return most;
    };
    app::FrameRenderer medium(nullptr, nullptr), heavy(nullptr, nullptr);
    sdk::Haptics::MediumImpact();
    medium.TakeHaptics(10.0);
    sdk::Haptics::HeavyImpact();
    heavy.TakeHaptics(10.0);
    float m = peak(medium.shake(), 10.0), h = peak(heavy.shake(), 10.0);
    EXPECT_GT(m, 1.0f);
    EXPECT_GT(h, m * 1.5f);
    EXPECT_EQ(glm::length(heavy.shake().Offset(10.0 + app::Shake::kLength)), 0.0f) << "settled after its length";
    EXPECT_EQ(glm::length(medium.shake().Offset(9.9)), 0.0f) << "nothing before the bump";
    // Taken once: the next frame has nothing new to shake for.
    app::FrameRenderer later(nullptr, nullptr);
    later.TakeHaptics(20.0);
    EXPECT_EQ(peak(later.shake(), 20.0), 0.0f);
}

}  // namespace

}  // namespace feedback_test
#endif
