// The loading screens, the scene helpers and the menu's popups, on the headless engine.
#include <gtest/gtest.h>

#include <memory>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Statics.h"
#include "engine/Transform.h"
#include "engine/Ui.h"
#include "scenes/LevelScene.h"
#include "scenes/MenuScenes.h"
#include "ui/LoadingScreen.h"
#include "ui/SceneHelpers.h"
#include "ui/UiControl.h"

namespace loading_and_menu_test {

namespace {

// The frame counts expected below rest on this step: 60 frames make one second of game time, so
// another step length would move them all.
constexpr double kDt = 1.0 / 60.0;

// Builds an engine with the scenes registered but loads none of them until Start, so a test can
// set statics, preferences and reachability in between and have them in place when the first scene
// comes up.
struct Game {
    explicit Game(int scene, bool dev = false) {
        eng::EngineConfig c;
        c.developmentBuild = dev;
        engine = std::make_unique<eng::Engine>(std::move(c));
        FirebaseManager::Instance();
        scenes::RegisterScenes(*engine);
        first = scene;
    }
    void Start() { engine->LoadSceneImmediate(first); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    // Frames run one at a time until the scene shown is another, counted; 400 at the most.
    int FramesUntilTheSceneChanges() {
        const int scene = engine->activeSceneIndex();
        int frames = 0;
        // A scene that never changes ends the loop at 400, so the caller's frame count fails
        // instead of the test hanging.
        while (engine->activeSceneIndex() == scene && frames < 400) {
            Frames(1);
            ++frames;
        }
        return frames;
    }
    bool Shown(const std::string& name) { return engine->Find(name) != nullptr; }
    // A failed ASSERT here leaves only Press, and the calling test runs on. The frame stepped
    // after the click counts towards any wait the caller measures.
    void Press(const std::string& name) {
        eng::Button* b = engine->ui().FindButton(name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->Click()) << name;
        Frames(1);
    }
    int WarningsSaying(const std::string& text) {
        int n = 0;
        // Each matching line adds one, since a true comparison counts as 1. The whole text must be
        // equal, not just a part of it.
        for (const auto& l : engine->log().Lines()) n += l.level == eng::LogLevel::Warning && l.text == text;
        return n;
    }
    std::unique_ptr<eng::Engine> engine;
    int first = 0;
};

TEST(LoadingScreen, LoadsItsTargetOnThe182ndFrame) {
    for (int target : {2, 1}) {
        Game g(scenes::kLoadingScene);
        // The target is static and has to be set before Start. At 60 frames a second the 182
        // frames expected below are a little over three seconds.
        LoadingScreen::loadlevelindex = target;
        g.Start();
        ASSERT_EQ(g.engine->activeSceneIndex(), scenes::kLoadingScene);
        EXPECT_EQ(g.FramesUntilTheSceneChanges(), 182);
        EXPECT_EQ(g.engine->activeSceneIndex(), target);
        EXPECT_FALSE(LoadingScreen::stop_ads_at_play.value());
    }
}

TEST(LoadingScreen, CaptionsFollowTheInternetAndThePlayButton) {
    struct Case {
        bool online, fromPlay;
        bool adCaption;
    };
    // The ad caption needs both a connection and a start that did not come from the play button.
    // The third case shows that being offline alone is enough to get the plain caption.
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        Game g(scenes::kLoadingScene);
        if (!c.online) g.engine->internetReachability = eng::Reachability::NotReachable;
        LoadingScreen::loadlevelindex = 2;
        LoadingScreen::stop_ads_at_play = c.fromPlay;
        g.Start();
        g.Frames(2);
        EXPECT_EQ(g.Shown("adsloadingtext"), c.adCaption);
        EXPECT_EQ(g.Shown("loadingtext"), !c.adCaption);
        EXPECT_EQ(g.WarningsSaying("No internet connection"), c.online ? 0 : 1);
        EXPECT_EQ(LoadingScreen::check_which_is_loading.value(), c.online);
        // Half way, the place where an ad may come is marked, unless play was pressed.
        g.Frames(100);
        bool marked = false;
        for (const auto& l : g.engine->log().Lines()) marked = marked || l.text == "show interstitial ads";
        EXPECT_EQ(marked, !c.fromPlay);
    }
}

TEST(SplashScreen, LoadsTheMenuOnThe179thFrame) {
    Game g(scenes::kSplashScene);
    g.Start();
    ASSERT_EQ(g.engine->activeSceneIndex(), scenes::kSplashScene);
    EXPECT_EQ(g.FramesUntilTheSceneChanges(), 179);
    EXPECT_EQ(g.engine->activeSceneIndex(), scenes::kMenuScene);
}

TEST(SceneChooser, TheFirstIsKeptALaterOneGoesAndTheSliderPicksTheScene) {
    // This test asks for a development build, which the Game helper leaves off by default.
    Game g(scenes::kMenuScene, true);
    g.Start();
    g.Frames(2);
    Scene_load_Chk* first = Scene_load_Chk::Instance();
    ASSERT_TRUE(first);
    // Survival is checked through this Ref, because the raw pointer keeps its value whatever
    // becomes of the object.
    eng::Ref<Scene_load_Chk> kept(first);
    // The menu again: its own chooser destroys itself, the first stays.
    g.engine->LoadScene(scenes::kMenuScene);
    g.Frames(2);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Scene_load_Chk::Instance(), first);
    EXPECT_EQ(g.engine->FindObjectsOfType<Scene_load_Chk>().size(), 1u);
    ASSERT_TRUE(first->Main_slider);
    // The fraction is dropped, not rounded: 3.7 has to load scene 3, where rounding would give 4.
    first->Main_slider->setValue(3.7f);
    first->load_Scene();
    g.Frames(1);
    EXPECT_EQ(g.engine->activeSceneIndex(), 3);
    EXPECT_TRUE(kept) << "kept across the load";
}

TEST(SceneHelpers, FirstRunMarkerAndMultiTouch) {
    Game g(scenes::kMenuScene);
    g.Start();
    g.Frames(1);
    EXPECT_EQ(g.engine->prefs().GetInt(std::string(PrefKeys::FirstTime_privacy_chk)), 1);
    EXPECT_FALSE(g.engine->multiTouchEnabled);
    // The same engine loads the menu again, so the preference written by the first load is still
    // there. The log covers both loads, and one line of each kind shows that they took different
    // branches.
    g.engine->LoadScene(scenes::kMenuScene);
    g.Frames(2);
    int first = 0, second = 0;
    for (const auto& l : g.engine->log().Lines()) {
        first += l.text == "1nd_time";
        second += l.text == "2nd_time";
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(SceneHelpers, FrameRateLabelOnlyWhenAskedFor) {
    for (bool shown : {false, true}) {
        ShowFPS::Shown = shown;
        Game g(scenes::kMenuScene);
        g.Start();
        g.Frames(60);
        // The component is looked up with inactive ones included, because it has to be found in
        // the case where it is switched off as well.
        ShowFPS* fps = g.engine->FindObjectOfType<ShowFPS>(true);
        ASSERT_TRUE(fps);
        EXPECT_EQ(fps->enabled(), shown);
        EXPECT_EQ(g.Shown("FpsLabel"), shown);
        if (shown) {
            EXPECT_EQ(fps->style->text, "60 FPS");
            eng::Rect r = fps->style->GetComponent<eng::RectTransform>()->CanvasRect();
            EXPECT_FLOAT_EQ(r.h, 48.0f);
            EXPECT_FLOAT_EQ(r.w, 1080.0f);
            // With a height of 48 this puts y at 2352, so the label is a full-width strip ending
            // at 2400.
            EXPECT_FLOAT_EQ(r.y + r.h, 2400.0f);
        }
    }
    // The flag is static and outlives each Game, so it is put back for the tests that follow.
    ShowFPS::Shown = false;
}

TEST(SceneHelpers, RotateAlongZTurnsByItsSpeedInGameTime) {
    Game g(scenes::kLoadingScene);
    LoadingScreen::loadlevelindex = 2;
    g.Start();
    eng::GameObject* spinner = g.engine->Find("Spinner");
    ASSERT_TRUE(spinner);
    float speed = spinner->GetComponent<RotateAlongZ>()->speed;
    g.Frames(30);  // 0.5 s
    // The expected angle is brought below 180 degrees: a speed of 400 would turn 200 degrees in
    // half a second and be compared as -160.
    EXPECT_NEAR(spinner->transform.localEulerAngles().z, speed * 0.5f - (speed * 0.5f > 180 ? 360 : 0), 0.5f);
    g.engine->setTimeScale(0.0);
    glm::vec3 before = spinner->transform.localEulerAngles();
    g.Frames(10);
    EXPECT_NEAR(spinner->transform.localEulerAngles().z, before.z, 1e-3f);
}

TEST(MenuPopups, PrivacyOpensOnceAtTheFirstStart) {
    Game g(scenes::kMenuScene);
    g.Start();
    g.Frames(1);
    EXPECT_TRUE(g.Shown("Privacy_Policy"));
    g.Press("PrivacyOkBtn");
    EXPECT_FALSE(g.Shown("Privacy_Policy"));
    EXPECT_EQ(g.engine->prefs().GetInt(std::string(PrefKeys::FirstTime_privacy)), 1);
    // The second load runs on the same preferences, so the stored 1 has to keep the panel closed.
    g.engine->LoadScene(scenes::kMenuScene);
    g.Frames(2);
    EXPECT_FALSE(g.Shown("Privacy_Policy"));
    // The policy itself opens in the browser, from the configured address.
    g.Press("SettingsBtn");
    g.Press("PrivacyBtn");
    g.Press("PrivacyReadBtn");
    ASSERT_EQ(g.engine->openedUrls.size(), 1u);
    EXPECT_EQ(g.engine->openedUrls[0], "https://truckload.example/privacy");
}

TEST(MenuPopups, RatingBelowFourClosesAboveOpensTheStore) {
    struct Case {
        const char* star;  // null: submit without a star
        bool store;
    };
    // Three and four stars sit on either side of the limit. Submitting without a star closes the
    // popup like a low rating, but without thanks.
    for (const Case& c : {Case{"Star3", false}, Case{nullptr, false}, Case{"Star4", true}, Case{"Star5", true}}) {
        SCOPED_TRACE(c.star ? c.star : "no star");
        Game g(scenes::kLevelScene);
        g.Start();
        g.Frames(2);
        UiControl* ui = UiControl::instance;
        ASSERT_TRUE(ui);
        ui->RateUs_btn();
        EXPECT_EQ(g.engine->time().timeScale, 0.0);
        if (c.star) g.Press(c.star);
        int gold = 0;
        for (eng::Image* s : ui->AllStars) gold += s->sprite == ui->GoldenStar;
        EXPECT_EQ(gold, ui->TotalStars);
        g.Frames(10);  // the stars' tweens run on the real clock, while paused
        if (c.star) {
            EXPECT_NEAR(g.engine->Find(c.star)->transform.localScale().x, 1.05f, 1e-4f);
        }
        g.Press("RateSubmitBtn");
        EXPECT_EQ(g.Shown("RateThanks"), c.star != nullptr) << "a rating is thanked for";
        // When the store opens, the popup stays up and the game stays paused. Otherwise the popup
        // closes and time runs again.
        EXPECT_EQ(g.Shown("Rate_PopUp"), c.store);
        EXPECT_EQ(g.engine->time().timeScale, c.store ? 0.0 : 1.0);
        EXPECT_EQ(g.engine->openedUrls.size(), c.store ? 1u : 0u);
    }
}

// The menu says where the player stands, and its play button stays pressed until the
// loading screen comes.
TEST(MenuPopups, TheMenuShowsTheLevelAndTheCoinsAndPlayStaysPressed) {
    struct Case {
        const char* testing;  // "LevelTesting"
        int index, text, coins;
        const char* level;
    };
    // Each case gives the two counters different values, so reading the wrong one shows. Locked
    // takes the index, 6 + 1 = 7, and Unlocked takes the text counter, 70 + 1 = 71, not 13.
    for (const Case& c : {Case{"locked", 6, 0, 250, "Level 7"}, Case{"Unlocked", 12, 70, 0, "Level 71"}}) {
        SCOPED_TRACE(c.level);
        Game g(scenes::kMenuScene);
        g.engine->prefs().SetString(std::string(PrefKeys::LevelTesting), c.testing);
        g.engine->prefs().SetInt(std::string(PrefKeys::TotalLevelPlayer), c.index);
        g.engine->prefs().SetInt(std::string(PrefKeys::TotalLevelPlayerText), c.text);
        g.engine->prefs().SetInt(std::string(PrefKeys::TotalCoinsCounter), c.coins);
        g.engine->prefs().SetInt(std::string(PrefKeys::FirstTime), 1);
        g.Start();
        g.Frames(2);
        EXPECT_EQ(g.engine->Find("MenuLevelText")->GetComponent<eng::Text>()->text, c.level);
        EXPECT_EQ(g.engine->Find("MenuCoinsText")->GetComponent<eng::Text>()->text, std::to_string(c.coins));
        g.Press("Play_Button");
        eng::Button* play = g.engine->ui().FindButton("Play_Button");
        int frames = 0;
        // The scene is checked before each look at the button, which belongs to the menu. Press
        // has already run one frame, so the loop ends 51 frames after the click, about 0.85 s and
        // still inside the wait.
        for (; frames < 50 && g.engine->activeSceneIndex() == scenes::kMenuScene; ++frames) {
            EXPECT_EQ(play->lastPressedFrame, g.engine->time().frameCount) << "frame " << frames;
            g.Frames(1);
        }
        EXPECT_EQ(frames, 50) << "the wait is a second long";
    }
}

TEST(MenuPopups, TheNoAdNoticeGoesAfterOneSecondOfRealTime) {
    Game g(scenes::kLevelScene);
    g.Start();
    g.Frames(1);
    // With game time stopped, only a wait on the real clock can take the notice away. It must
    // still show after 59 frames, about 0.98 s, and be gone after 61, about 1.02 s.
    g.engine->setTimeScale(0.0);
    UiControl::instance->NoRewardedAdAvailable();
    EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
    g.Frames(59);
    EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
    g.Frames(2);
    EXPECT_FALSE(g.Shown("NoRewardedAdPopUp"));
}

}  // namespace

}  // namespace loading_and_menu_test
