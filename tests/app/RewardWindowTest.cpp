// The reward and ability buttons in the window, on SDL's offscreen driver: each pressed by
// a click on its picture, as a player's finger would, with the game running on the
// window's own frames.
#ifdef TRUCKLOAD_HAS_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "app/headless/Driver.h"
#include "app/sdl/Painter.h"
#include "app/sdl/Window.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "flow/LoadLevel.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "tests/app/WindowTestUtil.h"
#include "tests/driver/DriverTestUtil.h"

namespace reward_window_test {

namespace {

class RewardWindow : public window_test::OffscreenWindow {
protected:
    void Open(int index, int level) {
        auto store = eng::MakeMemoryPrefStore();
        store->SetInt(std::string(PrefKeys::TotalLevelPlayer), index);
        driver::DriverOptions o;
        o.levelFile = drivertest::ClassicLevelFile(level);
        std::string error;
        session = driver::Session::Open(o, std::move(store), &error);
        ASSERT_TRUE(session) << error;
        ASSERT_NO_FATAL_FAILURE(OpenEvents());
    }

    void ClickCanvas(glm::vec2 canvas) const {
        glm::vec2 px = app::Fit::For(options.width, options.height).ToPixels(canvas);
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = static_cast<int>(px.x);
        ev.button.y = static_cast<int>(px.y);
        SDL_PushEvent(&ev);
    }
    // A click on the middle of a picture (a button's icon, or a picture on a button).
    bool ClickPicture(eng::Engine& e, const std::string& name) const {
        eng::GameObject* g = e.Find(name);
        if (!g) return false;
        eng::Rect r = g->GetComponent<eng::RectTransform>()->CanvasRect();
        ClickCanvas({r.x + r.w / 2, r.y + r.h / 2});
        return true;
    }
};

TEST_F(RewardWindow, TheAbilityButtonsAndAPickAreClicksOnTheirPictures) {
    Open(16, 2);
    session->Run(5.0);
    enum { Tiles, Heli, Pick, Flying, Done } step = Tiles;
    options.maxFrames = 1500;
    options.beforeEvents = [&](eng::Engine& e) {
        QueueHandling* q = QueueHandling::instance;
        switch (step) {
            case Tiles:
                if (ClickPicture(e, "TileBtnIcon")) step = Heli;
                return true;
            case Heli:
                if (q->TotalSpacesForCarWaiting == 8 && ClickPicture(e, "HelicopterBtnIcon")) step = Pick;
                return true;
            case Pick:
                if (q->HelicopterMode) {
                    eng::GameObject* car = e.Find("Car_11");
                    glm::vec2 at = e.camera().WorldToScreen(car->transform.position());
                    ClickCanvas(at);
                    step = Flying;
                }
                return true;
            case Flying:
                if (!e.Find("Car_11") && !ChopperScript::instance->AnimationWorking) step = Done;
                return step != Done;
            case Done: return false;
        }
        return false;
    };
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(step, Done);
    EXPECT_EQ(engine().prefs().GetInt(std::string(PrefKeys::TilesCount), -1), 0);
    EXPECT_EQ(engine().prefs().GetInt(std::string(PrefKeys::HelicopterCount), -1), 0);
    EXPECT_EQ(QueueHandling::instance->MatchedChecked, 1) << "the lifted car is on the truck";
    EXPECT_LT(engine().time().frameCount, 1500);
}

TEST_F(RewardWindow, TheClaimAndThePlainRewardAreClicksOnTheirPictures) {
    Open(0, 1);
    std::string win = "settle 5\n";
    for (int i = 1; i <= 9; ++i) win += "tap Car_0" + std::to_string(i) + "\nsettle\n";
    driver::Script script = driver::ParseScript(win + "wait 2\n");
    for (const auto& c : script.commands) ASSERT_EQ(session->Execute(c, nullptr), "");
    ASSERT_TRUE(engine().Find("LevelComplete"));
    eng::Button* claim = engine().ui().FindButton("RewardedNextBtn");
    ASSERT_TRUE(claim);

    // The claim's video picture: the needle stops and the claim asks for its ad.
    options.maxFrames = 3;
    ASSERT_TRUE(ClickPicture(engine(), "RewardedNextBtnAd"));
    std::int64_t before = engine().time().frameCount;
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    EXPECT_EQ(claim->lastPressedFrame, before + 1);
    // Whatever the claim brought (its ad or the no-ad notice) is left behind: the
    // notice goes by itself, an open ad is closed as a player would once it may be.
    options.maxFrames = 0;
    int closeFor = 0;
    bool clickedPlain = false;
    options.beforeEvents = [&](eng::Engine& e) {
        if (!clickedPlain) {
            if (eng::GameObject* x = e.Find("AdCloseButton")) {
                if (++closeFor > 400) return false;
                eng::Rect r = x->GetComponent<eng::RectTransform>()->CanvasRect();
                ClickCanvas({r.x + r.w / 2, r.y + r.h / 2});
                return true;
            }
            if (CoinAnimation::Instance && CoinAnimation::Instance->paid()) return false;  // the ad paid
            if (!e.Find("NoRewardedAdPopUp") && ClickPicture(e, "TotalCoinOnBtnCoin")) clickedPlain = true;
            return true;
        }
        return e.time().frameCount < before + 3000 && !(CoinAnimation::Instance && e.Find("FakeLoading"));
    };
    ASSERT_EQ(app::RunWindow(engine(), options), 0);
    ASSERT_TRUE(CoinAnimation::Instance && CoinAnimation::Instance->paid()) << "a payout started";
    EXPECT_GE(engine().prefs().GetInt(std::string(PrefKeys::TotalCoinsCounter), 0), 16);
}

}  // namespace

}  // namespace reward_window_test
#endif
