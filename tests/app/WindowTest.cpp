// The window's input path, on SDL's offscreen video driver (no display needed): taps in
// window points reach the engine as canvas points through the fit, keys M/B/U pass on,
// Escape presses an open popup's close button or else closes the window.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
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
#include "gameplay/Unit.h"
#include "tests/app/WindowTestUtil.h"

namespace window_test {

namespace {

class WindowInput : public window_test::OffscreenWindow {
protected:
    void SetUp() override {
        OffscreenWindow::SetUp();
        driver::DriverOptions o;
        o.level = 1;
        std::string error;
        session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        ASSERT_TRUE(session) << error;
        session->Run(0.5);
        ASSERT_NO_FATAL_FAILURE(OpenEvents());
        options.maxFrames = 5;
    }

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
    // A finger on the screen, at a canvas point (touch events carry the window's fraction).
    void Touch(glm::vec2 canvas) const {
        glm::vec2 px = app::Fit::For(options.width, options.height).ToPixels(canvas);
        SDL_Event ev{};
        ev.type = SDL_FINGERDOWN;
        ev.tfinger.x = px.x / static_cast<float>(options.width);
        ev.tfinger.y = px.y / static_cast<float>(options.height);
        SDL_PushEvent(&ev);
    }
    // Where a canvas point lies in the window, in screen points.
    glm::ivec2 WindowPoint(glm::vec2 canvas) const {
        glm::vec2 px = app::Fit::For(options.width, options.height).ToPixels(canvas);
        return {static_cast<int>(px.x), static_cast<int>(px.y)};
    }
};

TEST_F(WindowInput, AClickOnAButtonPressesItThroughTheEngine) {
    // The settings button: the ability buttons are locked on level 1.
    eng::Button* heli = engine().ui().FindButton("SettingsBtn");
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

TEST_F(WindowInput, EscapeClosesThePopupOnTopOrAsksWhetherToQuit) {
    // Nothing open: the exit question comes up and the game runs on under it.
    Key(SDLK_ESCAPE);
    std::int64_t before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(engine().time().frameCount, before + options.maxFrames);
    ASSERT_TRUE(engine().Find("Exit_PopUp"));
    // Back again closes the question ("Stay").
    Key(SDLK_AC_BACK);
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_FALSE(engine().Find("Exit_PopUp"));
    EXPECT_EQ(engine().time().timeScale, 1.0);

    // Asked again and answered "Quit": the window closes at once.
    Key(SDLK_ESCAPE);
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    eng::Button* quit = engine().ui().FindButton("ExitYesBtn");
    ASSERT_TRUE(quit);
    eng::Rect r = quit->GetComponent<eng::RectTransform>()->CanvasRect();
    glm::ivec2 at = WindowPoint({r.x + r.w / 2, r.y + r.h / 2});
    Click(at.x, at.y);
    options.maxFrames = 100;
    before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(engine().time().frameCount, before + 1);
}

TEST(WindowAddresses, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool open;
    };
    for (const Case& c : {Case{"https://truckload.example/privacy", true}, Case{"http://truckload.example/store", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"https://x.example/a b", false}, Case{"", false}, Case{"/usr/bin/xterm", false}})
        EXPECT_EQ(app::SafeToOpen(c.url), c.open) << c.url;
}

// A whole level played with taps only: level 1's cars one after another with the mouse, as
// the hand points at them, then the level-complete panel's button with a finger, which
// goes on to level 2.
TEST_F(WindowInput, Level1IsWonAndLevel2ReachedWithTapsOnly) {
    const char* const cars[] = {"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06", "Car_07", "Car_08", "Car_09"};
    // One window for the whole game; before each frame the player looks and taps when
    // what the next tap needs has happened, as a quick player would.
    std::size_t tapped = 0;     // cars tapped so far
    bool nextTouched = false;  // the level-complete panel's button
    eng::Ref<LoadLevel> first(LoadLevel::instance);
    options.maxFrames = 3000;  // a bound: the run ends itself well before
    options.beforeEvents = [&](eng::Engine& e) {
        auto tappable = [&](const char* name) {
            eng::GameObject* car = e.Find(name);
            return car && car->GetComponent<Unit>()->enabled();
        };
        if (tapped < std::size(cars)) {
            // The tutorial lets a car be tapped once the drive before it has ended.
            if (tappable(cars[tapped])) {
                glm::ivec2 at = WindowPoint(e.camera().WorldToScreen(e.Find(cars[tapped])->transform.position()));
                Click(at.x, at.y);
                ++tapped;
            }
            return true;
        }
        if (!nextTouched) {
            LoadLevel* l = LoadLevel::instance;
            // The plain-reward button comes 1.5 s after the panel.
            eng::Button* next = l && l->LevelComplete->activeInHierarchy() ? e.ui().FindButton("NextBtn") : nullptr;
            if (next) {
                eng::Rect r = next->GetComponent<eng::RectTransform>()->CanvasRect();
                Touch({r.x + r.w / 2, r.y + r.h / 2});  // with a finger
                nextTouched = true;
            }
            return true;
        }
        // Played on: the level scene is built anew with its level.
        return first || !LoadLevel::instance || !LoadLevel::instance->levelObject();
    };
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(tapped, std::size(cars));
    EXPECT_TRUE(nextTouched) << "level 1 is won";
    EXPECT_FALSE(first) << "the level scene was built anew";
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 1);
    EXPECT_EQ(LoadLevel::instance->Level_Text->text, "Level 2");
    EXPECT_TRUE(LoadLevel::instance->levelObject());
    EXPECT_LT(engine().time().frameCount, 2900) << "ended by the player, not by the bound";
}

}  // namespace

}  // namespace window_test
#endif
