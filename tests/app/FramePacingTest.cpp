// The window's pacing and its rest: game time moves in fixed steps whatever the display
// does, the loop sleeps until the next step is due unless vsync already held the frame,
// and a level left alone draws no new frame until something moves or the player taps,
// without the picture on the screen ever going stale. Simulated time only.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "app/headless/Driver.h"
#include "app/sdl/FramePacer.h"
#include "app/sdl/FrameRenderer.h"
#include "app/sdl/TextCache.h"
#include "engine/ChangeWatch.h"
#include "engine/PrefStore.h"
#include "tests/app/PictureTestUtil.h"

namespace frame_pacing_test {

namespace {

constexpr double kDt = 1.0 / 60.0;

struct PaceCase {
    const char* what;
    std::vector<double> passes;  // real time at each pass of the loop
    std::vector<int> steps;      // steps taken at each
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.what; }

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, TakesOneStepPerDtOfRealTime) {
    const PaceCase& c = GetParam();
    app::FramePacer pacer(kDt);
    ASSERT_EQ(c.passes.size(), c.steps.size());
    for (std::size_t i = 0; i < c.passes.size(); ++i)
        EXPECT_EQ(pacer.StepsDue(c.passes[i]), c.steps[i]) << c.what << ", pass " << i << " at " << c.passes[i];
}

INSTANTIATE_TEST_SUITE_P(
    Window, Pacing,
    ::testing::Values(PaceCase{"a 60 Hz display", {0.0, kDt, 2 * kDt, 3 * kDt}, {1, 1, 1, 1}},
                      PaceCase{"a 120 Hz display", {0.0, kDt / 2, kDt, 1.5 * kDt, 2 * kDt}, {1, 0, 1, 0, 1}},
                      PaceCase{"a wake a hair early, then on time", {0.0, kDt * 0.99, kDt * 1.01}, {1, 0, 1}},
                      PaceCase{"a stall of a second is not made up for", {0.0, 1.0, 1.0 + kDt}, {1, 4, 1}},
                      PaceCase{"a clock that goes back takes no step", {1.0, 0.5, 0.5 + kDt}, {1, 0, 1}}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PacingSleep, SleepsUntilTheNextStepUnlessVsyncHeldTheFrame) {
    app::FramePacer pacer(kDt);
    ASSERT_EQ(pacer.StepsDue(10.0), 1);
    // without vsync, drawn or not, the rest of the step is slept away
    EXPECT_NEAR(pacer.SleepFor(10.004, true), kDt - 0.004, 1e-9);
    EXPECT_NEAR(pacer.SleepFor(10.004, false), kDt - 0.004, 1e-9);
    EXPECT_EQ(pacer.SleepFor(10.0 + 2 * kDt, false), 0.0) << "a step is already due";
    // with vsync a presented frame has waited for the display; a frame not presented has not
    pacer.setVsync(true);
    EXPECT_EQ(pacer.SleepFor(10.004, true), 0.0);
    EXPECT_NEAR(pacer.SleepFor(10.004, false), kDt - 0.004, 1e-9);
    // an unpaced loop (tests, benchmarks) runs flat out, a step a pass
    app::FramePacer flat(kDt, false);
    EXPECT_EQ(flat.StepsDue(0.0), 1);
    EXPECT_EQ(flat.StepsDue(0.0), 1);
    EXPECT_EQ(flat.SleepFor(0.0, false), 0.0);
}

// At rest the loop sleeps a whole rest of steps and then takes them all: no game time is
// lost, and it comes back to a step a pass once it is busy again.
TEST(PacingSleep, AtRestSleepsSeveralStepsAndTakesThemAllInOnePass) {
    app::FramePacer pacer(kDt);
    ASSERT_EQ(pacer.StepsDue(10.0), 1);
    pacer.setResting(true);
    const double wait = pacer.SleepFor(10.001, false);
    EXPECT_NEAR(wait, app::FramePacer::kRestSteps * kDt - 0.001, 1e-9);
    int steps = 0;
    double now = 10.0;
    for (int pass = 0; pass < 20; ++pass) {
        now += pacer.SleepFor(now, false) + 0.0005;  // a wake rounded up a little
        steps += pacer.StepsDue(now);
    }
    EXPECT_NEAR(steps, (now - 10.0) / kDt, 1.0) << "every step of the time slept is taken";
    EXPECT_GE(steps, 20 * (app::FramePacer::kRestSteps - 1));
    // even with vsync, a pass that presented nothing sleeps
    pacer.setVsync(true);
    EXPECT_GT(pacer.SleepFor(now, false), kDt);
    pacer.setResting(false);
    EXPECT_LE(pacer.SleepFor(now, false), kDt);
}

// At rest the loop wakes for the engine's next timer: in the step in which it falls due,
// never sooner than the next step, never later than a whole rest.
TEST(PacingSleep, AtRestWakesForTheStepInWhichTheNextTimerIsDue) {
    struct Case {
        double timer;
        int steps;
    };
    for (const Case c : {Case{0.1, 6}, Case{0.101, 7}, Case{0.0, 1}, Case{0.004, 1}, Case{60.0, app::FramePacer::kRestSteps},
                         Case{std::numeric_limits<double>::infinity(), app::FramePacer::kRestSteps}}) {
        app::FramePacer pacer(kDt);
        ASSERT_EQ(pacer.StepsDue(10.0), 1);
        pacer.setResting(true);
        pacer.setNextTimer(c.timer);
        EXPECT_NEAR(pacer.SleepFor(10.0, false), c.steps * kDt, 1e-9) << "timer in " << c.timer << " s";
        EXPECT_EQ(pacer.StepsDue(10.0 + c.steps * kDt), c.steps) << "timer in " << c.timer << " s: every step slept through";
    }
}

TEST(PacingSleep, AVsyncThatDoesNotWaitIsNoticedAndReplacedBySleeping) {
    app::FramePacer pacer(kDt);
    pacer.setVsync(true);
    for (int i = 0; i < 30; ++i) pacer.NotePresent(0.001);
    EXPECT_TRUE(pacer.vsync()) << "a few quick presents prove nothing";
    pacer.NotePresent(kDt);  // a real wait resets the count
    for (int i = 0; i < 30; ++i) pacer.NotePresent(0.001);
    EXPECT_TRUE(pacer.vsync());
    pacer.NotePresent(0.001);
    EXPECT_FALSE(pacer.vsync());
}

// ---- a level at rest draws nothing new ----

std::vector<std::uint8_t> Pixels(SDL_Surface* s) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels);
    return {p, p + static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h)};
}

// Where two pictures of one size differ: how many pixels, within which box.
std::string Difference(SDL_Surface* a, SDL_Surface* b) {
    int n = 0, x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const auto* pa = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch);
            const auto* pb = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch);
            if (pa[x] == pb[x]) continue;
            ++n;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return std::to_string(n) + " pixels differ, within " + std::to_string(x0) + "," + std::to_string(y0) + " - " +
           std::to_string(x1) + "," + std::to_string(y1);
}

class LevelAtRest : public ::testing::Test {
protected:
    static constexpr int kW = 270, kH = 600;
    std::unique_ptr<driver::Session> session;
    picture_test::Picture surface;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<app::FrameRenderer> frame;
    bool fonts = false;

    void Open(int level) {
        driver::DriverOptions o;
        o.level = level;
        std::string error;
        session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        ASSERT_TRUE(session) << error;
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
        renderer = SDL_CreateSoftwareRenderer(surface.get());
        ASSERT_TRUE(renderer) << SDL_GetError();
        std::unique_ptr<app::TextCache> text;
        if (auto found = app::FindFonts(""); found && TTF_Init() == 0) {
            fonts = true;
            text = std::make_unique<app::TextCache>(renderer, *found);
        }
        frame = std::make_unique<app::FrameRenderer>(renderer, std::move(text));
    }
    void TearDown() override {
        frame.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (fonts) TTF_Quit();
    }
    // One pass of the window's loop: a step, then a frame only if the picture changed.
    bool Pass() {
        session->Step();
        bool drew = frame->RenderIfChanged(session->engine(), kW, kH, false);
        if (drew) SDL_RenderPresent(renderer);
        return drew;
    }
    int Passes(int n) {
        int drawn = 0;
        for (int i = 0; i < n; ++i) drawn += Pass();
        return drawn;
    }
};

TEST_F(LevelAtRest, TheLargestLevelLeftAloneDrawsNoNewFrame) {
    ASSERT_NO_FATAL_FAILURE(Open(5));
    session->Run(3.0);  // the trucks have rolled in, the level waits for the player
    ASSERT_TRUE(frame->RenderIfChanged(session->engine(), kW, kH, true)) << "a forced frame is always drawn";
    SDL_RenderPresent(renderer);
    EXPECT_EQ(Passes(300), 0) << "five seconds of a level left alone";
    // What the screen still shows is what the game looks like now.
    std::vector<std::uint8_t> shown = Pixels(surface.get());
    frame->Render(session->engine(), kW, kH);
    SDL_RenderPresent(renderer);
    EXPECT_TRUE(Pixels(surface.get()) == shown) << "a frame was left out that would have looked different";
}

// Told by the engine that nothing changed, the window makes not even the sum of what the
// picture is drawn from, but once every so many frames; what it shows stays right.
TEST_F(LevelAtRest, ALevelLeftAloneIsQuietToTheEngineAndNothingIsLookedAt) {
    for (int level : {2, 5, 35}) {
        ASSERT_NO_FATAL_FAILURE(Open(level));
        session->Run(3.0);
        frame->Render(session->engine(), kW, kH);
        SDL_RenderPresent(renderer);
        eng::ChangeWatch watch;
        watch.Changed(session->engine());
        int changed = 0, drawn = 0;
        const long skippedBefore = frame->framesSkipped();
        for (int i = 0; i < 300; ++i) {
            session->Step();
            const bool c = watch.Changed(session->engine());
            changed += c;
            drawn += frame->RenderIfChanged(session->engine(), kW, kH, false, c);
        }
        EXPECT_EQ(changed, 0) << "level " << level << ": five seconds left alone";
        EXPECT_EQ(drawn, 0) << "level " << level;
        EXPECT_EQ(frame->framesSkipped() - skippedBefore, 300) << "level " << level;
        std::vector<std::uint8_t> shown = Pixels(surface.get());
        frame->Render(session->engine(), kW, kH);
        SDL_RenderPresent(renderer);
        EXPECT_TRUE(Pixels(surface.get()) == shown) << "level " << level << ": a frame was left out that would have looked different";
        TearDown();
        frame.reset();
        renderer = nullptr;
        fonts = false;
    }
}

TEST_F(LevelAtRest, ATappedCarIsDrawnAllTheWayAndThenTheWindowGoesQuiet) {
    ASSERT_NO_FATAL_FAILURE(Open(2));  // level 1 teaches with a moving hand
    session->Run(3.0);
    frame->Render(session->engine(), kW, kH);
    EXPECT_EQ(Passes(60), 0);
    // A tap on a car that can leave: it drives, and every frame of the drive is drawn.
    ASSERT_EQ(session->Tap("Car_01"), "");
    const int moving = Passes(30);
    EXPECT_GE(moving, 25) << "half a second of a car driving";
    // Once everything has come to rest the window goes quiet again.
    session->Settle(20.0);
    Passes(120);
    EXPECT_EQ(Passes(120), 0);
    EXPECT_GT(frame->framesSkipped(), 200);
}

// Drawing only the patches that changed, kept pictures copied straight onto the surface,
// gives, pixel for pixel, the picture a whole frame through the renderer alone gives:
// checked on every frame of cars driving off and the trucks moving up.
TEST_F(LevelAtRest, PatchedFramesMatchWholeFramesPixelForPixel) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    frame->setKeepsPixels(true);
    frame->setSurface(surface.get());
    picture_test::Picture whole(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* wholeRenderer = SDL_CreateSoftwareRenderer(whole.get());
    ASSERT_TRUE(wholeRenderer);
    {
        std::unique_ptr<app::TextCache> text;
        if (auto found = app::FindFonts(""); found && fonts) text = std::make_unique<app::TextCache>(wholeRenderer, *found);
        app::FrameRenderer reference(wholeRenderer, std::move(text));
        session->Run(3.0);
        frame->Render(session->engine(), kW, kH);
        int compared = 0;
        for (const char* car : {"Car_01", "Car_02", "Car_03", "Car_04"}) {
            ASSERT_EQ(session->Tap(car), "");
            for (int i = 0; i < 45; ++i) {
                if (!Pass()) continue;
                reference.Render(session->engine(), kW, kH);
                SDL_RenderPresent(wholeRenderer);
                ASSERT_TRUE(Pixels(surface.get()) == Pixels(whole.get()))
                    << "after tapping " << car << ", frame " << session->engine().time().frameCount << ": "
                    << Difference(surface.get(), whole.get());
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);
    }
    SDL_DestroyRenderer(wholeRenderer);
}

// A press lights the car under the finger at once, before the game answers the tap, and
// the light fades within a quarter of a second of real time.
TEST_F(LevelAtRest, APressLightsTheCarUnderTheFingerForAMoment) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    session->Run(3.0);
    frame->Render(session->engine(), kW, kH);
    SDL_RenderPresent(renderer);
    std::vector<std::uint8_t> rest = Pixels(surface.get());
    eng::GameObject* car = session->engine().Find("Car_01");
    ASSERT_TRUE(car);
    const glm::vec3 p = car->transform.position();
    const glm::vec2 canvas = session->engine().camera().WorldToScreen(p);
    frame->NotePress(canvas, session->engine().time().unscaledTime);
    ASSERT_TRUE(frame->RenderIfChanged(session->engine(), kW, kH, false)) << "a press is drawn at once";
    SDL_RenderPresent(renderer);
    EXPECT_FALSE(Pixels(surface.get()) == rest);
    session->Run(app::FrameRenderer::kPressGlow + 0.05);
    frame->RenderIfChanged(session->engine(), kW, kH, false);
    SDL_RenderPresent(renderer);
    EXPECT_TRUE(Pixels(surface.get()) == rest) << "the light is gone again";
}

TEST_F(LevelAtRest, AWindowResizedOrUncoveredIsDrawnAgainAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(2));  // level 1 teaches with a moving hand
    session->Run(3.0);
    frame->Render(session->engine(), kW, kH);
    EXPECT_EQ(Passes(10), 0);
    const long before = frame->framesDrawn();
    EXPECT_TRUE(frame->RenderIfChanged(session->engine(), kW, kH, true));
    // a new size is a new picture even when nothing in the game moved
    EXPECT_TRUE(frame->RenderIfChanged(session->engine(), kW - 2, kH, false));
    EXPECT_EQ(frame->framesDrawn(), before + 2);
}

}  // namespace

}  // namespace frame_pacing_test
#endif
