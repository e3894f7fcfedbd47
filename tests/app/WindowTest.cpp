// The window's input path, on SDL's offscreen video driver (no display needed): taps in
// window points reach the engine as canvas points through the fit, keys M/B/U pass on,
// Escape presses an open popup's close button or else closes the window.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "app/headless/Driver.h"
#include "app/sdl/Painter.h"
#include "app/sdl/Window.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "scenes/GameView.h"

namespace {

class WindowInput : public ::testing::Test {
protected:
    std::unique_ptr<driver::Session> session;
    app::WindowOptions options;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        driver::DriverOptions o;
        o.level = 1;
        std::string error;
        session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        ASSERT_TRUE(session) << error;
        session->Run(0.5);
        // Events queued before the window opens are read in its first frame.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        options.width = 540;
        options.height = 1200;
        options.maxFrames = 5;
        options.paced = false;  // frames as fast as they come: no waiting on the clock
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }
    eng::Engine& engine() { return session->engine(); }

    static void Key(SDL_Keycode k) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = k;
        SDL_PushEvent(&ev);
    }
    static void Click(int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
        SDL_PushEvent(&ev);
    }
    // Where a canvas point lies in the window, in screen points.
    glm::ivec2 WindowPoint(glm::vec2 canvas) const {
        glm::vec2 px = app::Fit::For(options.width, options.height).ToPixels(canvas);
        return {static_cast<int>(px.x), static_cast<int>(px.y)};
    }
};

TEST_F(WindowInput, AClickOnAButtonPressesItThroughTheEngine) {
    eng::Button* heli = engine().ui().FindButton("HelicopterBtn");
    ASSERT_TRUE(heli);
    eng::Rect r = heli->GetComponent<eng::RectTransform>()->CanvasRect();
    glm::ivec2 at = WindowPoint({r.x + r.w / 2, r.y + r.h / 2});
    Click(at.x, at.y);
    std::int64_t before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(engine().time().frameCount, before + options.maxFrames);
    EXPECT_EQ(heli->lastPressedFrame, before + 1) << "pressed in the first frame of the window";
    EXPECT_NEAR(engine().pointer().x, r.x + r.w / 2, 3.0f);
    EXPECT_NEAR(engine().pointer().y, r.y + r.h / 2, 3.0f);
}

TEST_F(WindowInput, KeyMReachesTheGameAsTheLetter) {
    Key(SDLK_m);
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    // M plays one of the wrong-move effects.
    int playing = 0;
    for (eng::ParticleSystem* p : engine().FindObjectsOfType<eng::ParticleSystem>())
        if (p->isPlaying() && p->gameObject()->name.rfind("WrongParti", 0) == 0) ++playing;
    EXPECT_EQ(playing, 1);
}

TEST_F(WindowInput, EscapeQuitsFromTheTopLevelAndClosesAnOpenPopupFirst) {
    Key(SDLK_ESCAPE);
    std::int64_t before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(engine().time().frameCount, before) << "no popup open: the window closed before a frame ran";

    // A popup with a close button: Escape presses it and the game goes on.
    eng::GameObject* canvas = engine().Find("Canvas");
    ASSERT_TRUE(canvas);
    eng::GameObject* popup = engine().CreateObject("SettingsPopup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    popup->AddComponent<eng::Image>()->sprite = "panel";
    eng::GameObject* close = engine().CreateObject("CloseBtn", popup);
    close->AddComponent<eng::RectTransform>()->Place({0.9f, 0.9f}, {0, 0}, {120, 120});
    close->AddComponent<eng::Image>()->sprite = "close";
    auto* button = close->AddComponent<eng::Button>();
    button->AddListener([popup] { popup->SetActive(false); });
    EXPECT_EQ(app::CloseButton(engine()), nullptr) << "a name is no mark: the scene says which button closes";
    button->backAction = true;
    EXPECT_EQ(app::CloseButton(engine()), button);
    Key(SDLK_ESCAPE);
    before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(engine().time().frameCount, before + options.maxFrames);
    EXPECT_EQ(app::CloseButton(engine()), nullptr);
}

TEST_F(WindowInput, KeyRPlaysOnOnlyOnceTheLevelHasEnded) {
    eng::Ref<LoadLevel> first(LoadLevel::instance);
    ASSERT_TRUE(first);
    Key(SDLK_r);
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_TRUE(first) << "mid-level, R leaves the level alone";

    first->LevelFailed->SetActive(true);
    EXPECT_TRUE(scenes::LevelEndShown(engine()));
    Key(SDLK_r);
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_FALSE(first) << "the level scene was built anew";
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_FALSE(scenes::LevelEndShown(engine()));
}

}  // namespace
#endif
