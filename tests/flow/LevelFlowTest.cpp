// The loop around a level, played through the headless driver as a player would: what a
// level start opens and locks, leaving, retrying and continuing a level, the next and the
// previous level, the lives gate, and the loading overlay. The shipped levels stand in for
// the ones not shipped yet: a level file is played under any stored index.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ads/VarnelSDK.h"
#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "core/RunningLevel.h"
#include "engine/Audio.h"
#include "engine/Resources.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "flow/RandomSequence.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Truck_lock_system.h"
#include "sdk/AdNetwork.h"
#include "tests/driver/DriverTestUtil.h"

namespace level_flow_test {

namespace {

using nlohmann::json;
using drivertest::ShippedLevelFile;

std::string Key(std::string_view k) { return std::string(k); }

// A game on a saved state made by `prepare`, at the stored level index, playing the
// shipped level `file` under that index.
class Game {
public:
    explicit Game(int index, std::function<void(eng::PrefStore&)> prepare = {}, int file = 1)
        : session_(drivertest::OpenAtIndex(index, drivertest::ClassicLevelFile(file), prepare)) {}
    driver::Session& s() { return *session_; }
    eng::Engine& e() { return session_->engine(); }
    eng::PrefStore& prefs() { return e().prefs(); }

    json Play(const std::string& script) { return drivertest::PlayScript(*session_, script, "flow"); }
    bool Shown(const std::string& name) { return e().Find(name) != nullptr; }
    eng::Button* Button(const std::string& name) { return drivertest::FindButton(e(), name); }
    float IconAlpha(const std::string& button) {
        return e().FindIncludingInactive(button + "Icon")->GetComponent<eng::Image>()->color.a;
    }

private:
    std::unique_ptr<driver::Session> session_;
};

bool Has(const json& list, const json& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

TEST(LevelFlow, FreshInstallStartsAtTheFirstLevelWithBothAbilitiesLockedAndFaded) {
    Game g(0);
    json s = g.Play("settle 5\n");
    EXPECT_EQ(s["LevelPlayed"], 0);
    EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, "Level 1");
    for (const char* b : {"TileBtn", "HelicopterBtn"}) {
        EXPECT_FALSE(g.Button(b)->interactable) << b;
        EXPECT_FLOAT_EQ(g.IconAlpha(b), 0.5f) << b;
    }
    EXPECT_TRUE(g.Shown("TilesLock"));
    EXPECT_TRUE(g.Shown("HelicopterLock"));
    EXPECT_FALSE(g.Shown("AbilityHeliTiles"));
    EXPECT_FALSE(g.Shown("AbilityHeliCircle"));
    for (const char* p : {"UnlockPopUp_1", "UnlockPopUp_2", "UnlockPopUp_3", "TilesTutorial", "HelicopterTutorial", "LivesOver"})
        EXPECT_FALSE(g.Shown(p)) << p;
    EXPECT_TRUE(g.Shown("HeartLeftBanner"));
    EXPECT_EQ(g.e().Find("TextCounter")->GetComponent<eng::Text>()->text, "FULL");
    EXPECT_EQ(g.e().Find("Counter")->GetComponent<eng::Text>()->text, "0");
    EXPECT_TRUE(Has(s["analytics"], "GP_LevelStart_0")) << s["analytics"];
    EXPECT_TRUE(Has(s["sounds"], 5));
    EXPECT_EQ(s["prefs"]["TotalHeart"], 5);
    EXPECT_EQ(s["prefs"]["UnlimitedHeart"], "Unlocked");
}

// What each level index opens the first time and what it locks, as a table.
TEST(LevelFlow, PopupsTutorialsAndLocksByLevel) {
    struct Case {
        int index;
        const char* popup;     // shown at the first start, or null
        const char* key;       // stored as it is shown
        bool tiles, heli;      // the ability buttons unlocked
    };
    const Case cases[] = {
        {4, "UnlockPopUp_1", "Ability_01", false, false},
        {9, "UnlockPopUp_2", "Ability_02", false, false},
        {10, nullptr, nullptr, false, false},
        {11, "TilesTutorial", "TilesDone", true, false},
        {14, nullptr, nullptr, true, false},
        {15, "HelicopterTutorial", "HeliDone", true, true},
        {18, "UnlockPopUp_3", "Ability_03", true, true},
    };
    const char* const all[] = {"UnlockPopUp_1", "UnlockPopUp_2", "UnlockPopUp_3", "TilesTutorial", "HelicopterTutorial"};
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        Game g(c.index);
        g.Play("settle 3\n");
        for (const char* p : all) EXPECT_EQ(g.Shown(p), c.popup && std::string(p) == c.popup) << p;
        EXPECT_EQ(g.Button("TileBtn")->interactable, c.tiles);
        EXPECT_EQ(g.Button("HelicopterBtn")->interactable, c.heli);
        EXPECT_EQ(g.Shown("TilesLock"), !c.tiles);
        EXPECT_EQ(g.Shown("HelicopterLock"), !c.heli);
        EXPECT_FLOAT_EQ(g.IconAlpha("TileBtn"), c.tiles ? 1.0f : 0.5f);
        if (c.key) {
            json v = g.s().Snapshot()["prefs"][c.key];
            EXPECT_TRUE(v == "Unlocked" || v == 1) << v;
        }
        if (!c.popup) continue;
        // Its close button closes it, and the next start of the same level opens nothing.
        ASSERT_EQ(g.s().Press(std::string(c.popup) + "Close"), "");
        EXPECT_FALSE(g.Shown(c.popup));
    }
}

TEST(LevelFlow, AReplayedLevelOpensItsPopupOnlyOnce) {
    Game g(4);
    g.Play("settle 2\n");
    ASSERT_TRUE(g.Shown("UnlockPopUp_1"));
    // Back key closes the popup on top.
    g.Play("key escape\n");
    EXPECT_FALSE(g.Shown("UnlockPopUp_1"));
    EXPECT_FALSE(g.Shown("Exit_PopUp"));
    // Retry through the settings' home is not it; the level is reloaded by the overlay.
    ASSERT_TRUE(LoadLevel::instance);
    LoadLevel::instance->PlayAgain();
    g.Play("settle 5\n");
    EXPECT_FALSE(g.Shown("UnlockPopUp_1"));
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 4);
}

// The lot's variants are explained where the player first meets them: the ladder's first
// level with a VIP truck, a mystery car or a booth opens its popup once, and the save
// remembers it across a reload.
TEST(LevelFlow, EachVariantIsExplainedOnceAtTheFirstLevelThatHasIt) {
    struct Case {
        int file;           // shipped level
        const char* popup;  // its variant's popup
        const char* key;
    };
    const Case cases[] = {{3, "VipPopUp", "VipDone"}, {10, "MysteryPopUp", "MysteryDone"}, {19, "BoothPopUp", "BoothDone"}};
    const char* const all[] = {"VipPopUp", "MysteryPopUp", "BoothPopUp"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        Game g(c.file - 1, {}, c.file);
        json s = g.Play("settle 2\n");
        for (const char* p : all) EXPECT_EQ(g.Shown(p), std::string(p) == c.popup) << p;
        EXPECT_EQ(s["prefs"][c.key], 1);
        eng::GameObject* picture = g.e().Find(std::string(c.popup) + "Picture");
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->GetComponent<eng::Image>()->sprite.empty());
        EXPECT_FALSE(g.e().Find(std::string(c.popup) + "Text")->GetComponent<eng::Text>()->text.empty());
        g.Play("key escape\n");  // the back key closes it as its button does
        EXPECT_FALSE(g.Shown(c.popup));
        LoadLevel::instance->PlayAgain();
        g.Play("settle 5\n");
        EXPECT_FALSE(g.Shown(c.popup)) << "once";
    }
    // A lot without the variant at that level opens none and stores nothing; nor does a
    // lot with it at another level.
    for (auto [index, file] : {std::pair{2, 2}, {18, 2}, {9, 4}, {4, 3}}) {
        SCOPED_TRACE("index " + std::to_string(index) + ", level file " + std::to_string(file));
        Game plain(index, {}, file);
        json s = plain.Play("settle 2\n");
        for (const char* p : all) EXPECT_FALSE(plain.Shown(p)) << p;
        for (const char* k : {"VipDone", "MysteryDone", "BoothDone"}) EXPECT_TRUE(s["prefs"][k].is_null()) << k;
    }
}

// Level 1's tutorial order, which wins it.
const char* const kWinLevel1 = drivertest::kWinShippedLevel1;

// Takes the plain coin reward of the level-complete panel (its button comes 1.5 s after
// the panel) and, from the third won level on, closes the interstitial it shows.
json TakePlainReward(Game& g) {
    json s = g.Play("wait 1.6\ntap NextBtn\nwait 7\n");
    if (!s["ads"]["open"].is_null()) g.Play("press AdCloseButton\n");
    return g.Play("settle 5\n");
}

TEST(LevelFlow, WinningTheLastLevelLeadsToIndex9AndTheLabelCountsOn) {
    // In both phases of the lives switch: with lives unlimited the first level after the
    // loop shows the last fixed number again (64); with the gate on it shows 65.
    for (const char* lives : {"Unlocked", "locked"}) {
        SCOPED_TRACE(lives);
        Game g(63, [&](eng::PrefStore& p) { p.SetString(Key(PrefKeys::UnlimitedHeart), lives); });
        // Levels 10 and 11 are not shipped yet: level 1 stands in for them.
        eng::Resources::Redirect(LoadLevel::TemplatePathFor(9), ShippedLevelFile(1));
        eng::Resources::Redirect(LoadLevel::TemplatePathFor(10), ShippedLevelFile(1));
        std::string first = std::string(lives) == "locked" ? "Level 65" : "Level 64";
        std::string second = std::string(lives) == "locked" ? "Level 66" : "Level 65";
        json s = g.Play(kWinLevel1);
        EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, "Level 64");
        ASSERT_TRUE(Has(s["panels"], "LevelComplete")) << s["panels"];
        EXPECT_EQ(s["prefs"]["TotalLevelPlayer"], 9);
        EXPECT_EQ(s["prefs"]["LevelTesting"], "Unlocked");
        EXPECT_EQ(g.e().Find("LevelCompleteText")->GetComponent<eng::Text>()->text, "Level 64 cleared!");

        s = TakePlainReward(g);
        EXPECT_EQ(s["LevelPlayed"], 9) << "template number 10";
        EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, first);
        // Index 9 opens its unlock popup the first time.
        g.Play("press UnlockPopUp_2Close\n");
        g.Play(kWinLevel1);
        s = TakePlainReward(g);
        EXPECT_EQ(s["LevelPlayed"], 10);
        EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, second);
    }
}

const char* const kFailLevel2 =
    "settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\nwait 0.3\nsettle\n"
    "tap Car_05\nsettle\n";

// A saved game that names what is not there says so on the screen too, for a few seconds.
TEST(LevelFlow, ASavedLevelThatIsNotThereIsToldOnTheScreen) {
    struct Case {
        int stored;
        std::string dateQuit;
        std::string says;
    };
    for (const Case& c : {Case{70, "", "playing Level 64 instead"}, Case{-1, "", "playing Level 1 instead"},
                          Case{0, "the day before", "could not be read"}}) {
        SCOPED_TRACE(c.stored);
        auto store = eng::MakeMemoryPrefStore();
        store->SetInt(Key(PrefKeys::TotalLevelPlayer), c.stored);
        store->SetInt(Key(PrefKeys::TotalHeart), 3);
        store->SetString(Key(PrefKeys::dateQuit), c.dateQuit);
        store->SetInt(Key(PrefKeys::npa), 0);  // consent answered: the first scene goes on
        driver::DriverOptions o;
        o.headless = true;
        std::string error;
        auto s = driver::Session::Open(o, std::move(store), &error);
        ASSERT_TRUE(s) << error;
        for (int i = 0; i < 600 && !(LoadLevel::instance && LoadLevel::instance->started()); ++i) s->Step();
        s->Run(0.5);
        ASSERT_TRUE(s->engine().Find("SaveNotice"));
        std::string text = s->engine().Find("SaveNoticeText")->GetComponent<eng::Text>()->text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        s->Run(5.0);
        EXPECT_FALSE(s->engine().Find("SaveNotice")) << "gone after a few seconds";
    }
}

TEST(LevelFlow, KeepPlayingWithExactly400CoinsOpensTheExtraSpotsAndLeavesNothing) {
    Game g(1, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 400); }, 2);
    json s = g.Play(kFailLevel2);
    ASSERT_TRUE(Has(s["panels"], "LevelFailed")) << s["panels"];
    ASSERT_TRUE(Has(s["panels"], "KeepPlaying"));
    EXPECT_EQ(s["timeScale"], 0.0);
    auto outcome = [&] {
        eng::EngineScope in(g.e());
        return RunningLevel::Get().outcome();
    };
    EXPECT_EQ(outcome(), LevelOutcome::Failed);
    s = g.Play("tap KeepPlaying\nwait 0.1\n");
    EXPECT_EQ(outcome(), LevelOutcome::Playing) << "the level goes on";
    EXPECT_FALSE(Has(s["panels"], "LevelFailed"));
    EXPECT_EQ(s["prefs"]["TotalCoinsCounter"], 0);
    EXPECT_EQ(g.e().Find("Counter")->GetComponent<eng::Text>()->text, "0");
    EXPECT_EQ(s["TotalSpacesForCarWaiting"], 8);
    EXPECT_EQ(s["CoinsAvailable"], true);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_TRUE(Has(s["sounds"], 0));
}

TEST(LevelFlow, AfterKeepPlayingTheNextFailureOffersNoSecondKeepPlaying) {
    Game g(1, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 900); }, 2);
    g.Play(kFailLevel2);
    g.Play("tap KeepPlaying\nwait 0.2\n");
    // Three more cars that fit no truck fill the eight spots.
    json s = g.Play("tap Car_06\nwait 0.3\ntap Car_08\nwait 0.3\ntap Car_12\nsettle\n");
    ASSERT_EQ(s["TotalSpacesForCarWaiting"], 8);
    EXPECT_TRUE(Has(s["panels"], "LevelFailed")) << s["panels"];
    EXPECT_FALSE(Has(s["panels"], "KeepPlaying"));
    EXPECT_EQ(s["prefs"]["TotalCoinsCounter"], 500);
}

TEST(LevelFlow, KeepPlayingWithTooFewCoinsTakesNothingAndSaysWhy) {
    Game g(1, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 399); }, 2);
    g.Play(kFailLevel2);
    json s = g.Play("tap KeepPlaying\n");
    EXPECT_EQ(s["prefs"]["TotalCoinsCounter"], 399);
    // The card is the last panel, so it is drawn over the failed panel and takes the taps.
    ASSERT_FALSE(s["panels"].empty());
    EXPECT_EQ(s["panels"].back(), "NotEnoughCoins") << s["panels"];
    EXPECT_TRUE(Has(s["panels"], "LevelFailed")) << "the retry stays in reach";
    EXPECT_EQ(s["TotalSpacesForCarWaiting"], 5);
    EXPECT_EQ(s["timeScale"], 0.0);
    // Below the failed panel's title, not across it.
    auto top = [&](const char* name) {
        const eng::RectTransform* rt = g.e().Find(name)->GetComponent<eng::RectTransform>();
        return rt->anchoredPosition.y + rt->sizeDelta.y / 2.0f;
    };
    auto bottom = [&](const char* name) {
        const eng::RectTransform* rt = g.e().Find(name)->GetComponent<eng::RectTransform>();
        return rt->anchoredPosition.y - rt->sizeDelta.y / 2.0f;
    };
    EXPECT_LT(top("NotEnoughCoinsBoard"), bottom("LevelFailedTitle"));
    // Closed, or closed with the back key: the failed panel with its offer, as it was.
    for (const char* close : {"tap NotEnoughCoinsOkBtn\n", "key escape\n"}) {
        SCOPED_TRACE(close);
        s = g.Play(close);
        EXPECT_FALSE(g.Shown("NotEnoughCoins"));
        EXPECT_TRUE(Has(s["panels"], "LevelFailed"));
        EXPECT_TRUE(Has(s["panels"], "KeepPlaying")) << "the offer is still there";
        EXPECT_EQ(s["timeScale"], 0.0);
        s = g.Play("tap KeepPlaying\n");
        EXPECT_TRUE(g.Shown("NotEnoughCoins"));
    }
}

TEST(LevelFlow, RetryReloadsTheSameLevelBehindTheOverlay) {
    Game g(1, {}, 2);
    g.Play(kFailLevel2);
    eng::Ref<LoadLevel> before(LoadLevel::instance);
    json s = g.Play("tap RetryBtn\nwait 0.5\n");
    EXPECT_TRUE(Has(s["panels"], "FakeLoading"));
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_TRUE(before);
    // The back key has nothing to close while the overlay is up.
    g.Play("key escape\n");
    EXPECT_FALSE(g.Shown("Exit_PopUp"));
    s = g.Play("wait 2\n");
    EXPECT_FALSE(before) << "the level scene was built anew";
    EXPECT_EQ(s["LevelPlayed"], 1);
    EXPECT_FALSE(Has(s["panels"], "LevelFailed"));
    EXPECT_FALSE(s["prefs"]["dateQuit"].get<std::string>().empty());
}

TEST(LevelFlow, NextAtTheLastLevelAndPreviousAtTheFirstDoNothing) {
    struct Case {
        int index;
        bool next;
        int stored;  // after the press
        bool reloads;
    };
    for (const Case& c : {Case{63, true, 63, false}, Case{0, false, 0, false}, Case{5, true, 6, true}, Case{5, false, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.index) + (c.next ? " next" : " previous"));
        Game g(c.index);
        g.Play("settle 2\n");
        if (c.next) LoadLevel::instance->LoadNextLevel();
        else LoadLevel::instance->LoadPreviousLevel();
        g.s().Step();
        EXPECT_EQ(g.prefs().GetInt(Key(PrefKeys::TotalLevelPlayer)), c.stored);
        EXPECT_EQ(g.Shown("FakeLoading"), c.reloads);
        EXPECT_EQ(g.prefs().HasKey(Key(PrefKeys::dateQuit)), c.reloads) << "nothing saved without a reload";
    }
}

TEST(LevelFlow, DeveloperButtonsStepThroughTheLevels) {
    auto store = eng::MakeMemoryPrefStore();
    driver::DriverOptions o;
    o.headless = true;
    o.level = 2;
    o.development = true;
    std::string error;
    auto s = driver::Session::Open(o, std::move(store), &error);
    ASSERT_TRUE(s) << error;
    s->Settle(3);
    ASSERT_EQ(s->Press("SettingsBtn"), "");
    s->Run(0.3);
    ASSERT_EQ(s->Press("NextLevelBtn"), "");
    s->Settle(6);
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 2);
}

// The replay button of the level-complete panel plays the level just won again under the
// number it showed, also after the win of the last level (which stores the loop's start)
// and in the looping phase, where every start counts the number on. A second press in
// the moment before the reload changes nothing.
TEST(LevelFlow, ReplayPlaysTheLevelJustWonAgainUnderItsNumber) {
    struct Case {
        int index;
        bool looping;  // "LevelTesting" already "Unlocked", the number counter at 70
        const char* label;
    };
    for (const Case& c : {Case{0, false, "Level 1"}, Case{3, false, "Level 4"}, Case{63, false, "Level 64"},
                          Case{20, true, "Level 71"}}) {
        SCOPED_TRACE(c.index);
        Game g(c.index, [&](eng::PrefStore& p) {
            if (!c.looping) return;
            p.SetString(Key(PrefKeys::LevelTesting), "Unlocked");
            p.SetInt(Key(PrefKeys::TotalLevelPlayerText), 70);
        });
        json s = g.Play(kWinLevel1);
        ASSERT_TRUE(Has(s["panels"], "LevelComplete")) << s["panels"];
        EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, c.label);

        s = g.Play("press ReplayBtn\npress ReplayBtn\nsettle 6\n");
        EXPECT_EQ(s["LevelPlayed"], c.index);
        EXPECT_EQ(s["prefs"]["TotalLevelPlayer"], c.index);
        EXPECT_TRUE(LoadLevel::instance->levelObject());
        EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, c.label);
    }
}

TEST(LevelFlow, WithTheLivesGateAndNoLifeLeftTheLivesOverPopupIsShownInstead) {
    Game g(6, [](eng::PrefStore& p) {
        p.SetString(Key(PrefKeys::UnlimitedHeart), "locked");
        p.SetInt(Key(PrefKeys::TotalHeart), 0);
    });
    json s = g.Play("settle 3\n");
    EXPECT_TRUE(g.Shown("LivesOver"));
    EXPECT_EQ(s["level"], nullptr) << "no level object";
    EXPECT_EQ(s["LevelPlayed"], 0);
    EXPECT_EQ(s["CheckForPopUp"], true);
    EXPECT_FALSE(g.Shown("HeartLeftBanner"));
    EXPECT_FALSE(g.Button("TileBtn")->interactable);
    EXPECT_FALSE(g.Button("HelicopterBtn")->interactable);
    EXPECT_TRUE(Has(s["analytics"], "GP_LevelStart_0"));
    EXPECT_TRUE(Has(s["sounds"], 5));
    EXPECT_EQ(g.e().Find("LevelText")->GetComponent<eng::Text>()->text, "") << "no label is set";
    // The refill runs while the popup waits, and the offer of a life answers with the notice.
    EXPECT_TRUE(LifeTimer::instance->counting());
    s = g.Play("tap LifeAdBtn\n");
    EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
    bool logged = false;
    for (const auto& l : s["log"]) logged = logged || l["text"] == "Rewardedadnot";
    EXPECT_TRUE(logged);
    g.Play("wait 1.1\n");
    EXPECT_FALSE(g.Shown("NoRewardedAdPopUp")) << "the notice goes after 1 s of real time";
}

TEST(LevelFlow, AWatchedAdForALifeGrantsItAndStartsTheLevel) {
    Game g(0, [](eng::PrefStore& p) {
        p.SetString(Key(PrefKeys::UnlimitedHeart), "locked");
        p.SetInt(Key(PrefKeys::TotalHeart), 0);
    });
    // Once the rewarded ad has loaded, the offer shows it; its reward is the life, paid by
    // the scene's reward dispatcher and by nothing else: one ad, one life, also when the
    // reward event comes twice.
    g.Play("wait 10\ntap LifeAdBtn\n");
    Truck_lock_system* rewards = Truck_lock_system::instance;
    VarnelSDK* ads = VarnelSDK::Registered();
    ASSERT_TRUE(rewards && ads);
    EXPECT_EQ(rewards->pendingKind(), Truck_lock_system::kExtraLives);
    auto earned = [] { return sdk::AdNetwork::OpenAd() && sdk::AdNetwork::OpenAd()->rewardEarned(); };
    for (int i = 0; i < 60 * 40 && !earned(); ++i) g.s().Step();
    ASSERT_TRUE(earned());
    g.Play("wait 0.5\n");
    EXPECT_EQ(rewards->grantsMade(), 0) << "nothing is granted behind the open ad";
    EXPECT_FALSE(g.Shown("FakeLoading"));
    g.Play("press AdCloseButton\n");
    for (int i = 0; i < 10 && rewards->grantsMade() == 0; ++i) g.s().Step();
    ASSERT_EQ(rewards->grantsMade(), 1);
    EXPECT_EQ(LifeTimer::instance->Heart, 1);
    EXPECT_EQ(ads->OnRewardAdReward.listenerCount(), 1u) << "the dispatcher is the one payer";
    ads->OnRewardAdReward.Invoke();
    EXPECT_EQ(LifeTimer::instance->Heart, 1);
    json s = g.Play("wait 10\nsettle 5\n");
    EXPECT_EQ(g.prefs().GetInt(Key(PrefKeys::TotalHeart)), 1);
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_TRUE(LoadLevel::instance->levelObject()) << "the level is played with the new life";
    EXPECT_FALSE(g.Shown("LivesOver"));
    EXPECT_EQ(LifeTimer::instance->Heart, 1);
}

TEST(LevelFlow, KeyUCountsToThirtyThenDealsZeroToTwentyWithoutRepeats) {
    Game g(0);
    g.Play("settle 1\n");
    auto* rs = g.e().FindObjectOfType<RandomSequence>();
    ASSERT_TRUE(rs);
    for (int i = 0; i < 30; ++i) g.s().Key('u');
    EXPECT_EQ(rs->LevelLoader, 30);
    EXPECT_EQ(rs->LevelLoaded.size(), 30u);
    EXPECT_EQ(rs->LevelLoaded.back(), 30);
    // Two rounds of 21: each deals every value of 0..20 once.
    for (int round = 0; round < 2; ++round) {
        std::vector<int> dealt;
        for (int i = 0; i < 21; ++i) {
            g.s().Key('u');
            dealt.push_back(rs->RandomValue);
        }
        std::sort(dealt.begin(), dealt.end());
        for (int v = 0; v <= 20; ++v) EXPECT_EQ(dealt[static_cast<std::size_t>(v)], v) << "round " << round;
    }
    EXPECT_TRUE(rs->OneTime);
    EXPECT_EQ(rs->LevelLoader, 72);
}

TEST(LevelFlow, TheLoadingOverlayFillsInTwoSecondsAlsoWhenSwitchedOnOverAPause) {
    Game g(0);
    g.Play("settle 2\n");
    eng::Time::setTimeScale(0.0f);
    ASSERT_TRUE(LoadLevel::instance);
    eng::Ref<LoadLevel> before(LoadLevel::instance);
    LoadLevel::instance->FakeLoading->SetActive(true);
    EXPECT_EQ(g.e().time().timeScale, 1.0);
    auto* bar = g.e().Find("FakeLoadingBar")->GetComponent<eng::Slider>();
    g.s().Run(1.0);
    EXPECT_NEAR(bar->value(), 0.5f, 0.02f);
    EXPECT_TRUE(before);
    g.s().Run(0.98);
    EXPECT_TRUE(before) << "not before 2 s";
    g.s().Run(0.1);
    EXPECT_FALSE(before) << "replaced after 2 s of game time";
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_FALSE(g.Shown("FakeLoading"));
}

TEST(LevelFlow, TwoReloadsAskedTogetherReplaceTheSceneOnce) {
    Game g(0);
    g.Play("settle 2\n");
    // A retry's reload and a life's reload in the same frame.
    LoadLevel::instance->PlayAgain();
    LifeTimer::instance->IncreaseHeart();
    int builds = 0;
    eng::Ref<LoadLevel> current(LoadLevel::instance);
    for (int i = 0; i < 400; ++i) {
        g.s().Step();
        if (!current) {
            ++builds;
            current = LoadLevel::instance.get();
        }
    }
    EXPECT_EQ(builds, 1);
}

// The back key in the moment between Home and the menu asks whether to quit, and pauses.
// Either the question stays up over the paused level, or the menu comes and the question
// goes with the level scene: then so must its pause. Each wait lands the key on another
// frame of Home's short delay.
TEST(LevelFlow, APauseLeftOpenWhenHomeTakesThePlayerAwayEndsWithItsScene) {
    for (const char* wait : {"0.05", "0.15", "0.18", "0.2", "0.25"}) {
        SCOPED_TRACE(std::string("the back key ") + wait + " s after Home");
        Game g(2);
        g.Play(std::string("settle 2\ntap SettingsBtn\nwait 0.3\ntap HomeBtn\nwait ") + wait + "\nkey escape\nwait 0.5\n");
        if (g.e().activeSceneIndex() == 2) {
            EXPECT_EQ(g.e().time().timeScale, 1.0) << "the menu runs";
        } else {
            EXPECT_TRUE(g.Shown("Exit_PopUp")) << "a paused level shows what paused it";
        }
    }
}

TEST(LevelFlow, SettingsPauseTheGameAndHomeGoesToTheMenu) {
    Game g(2);
    g.Play("settle 2\ntap SettingsBtn\nwait 0.3\n");
    EXPECT_TRUE(g.Shown("SettingPanel"));
    EXPECT_EQ(g.e().time().timeScale, 0.0);
    EXPECT_TRUE(g.e().audio().listenerPause);
    // Quit asks first; staying leaves the settings open and the game paused.
    g.Play("tap QuitBtn\n");
    EXPECT_TRUE(g.Shown("Exit_PopUp"));
    g.Play("tap ExitNoBtn\n");
    EXPECT_FALSE(g.Shown("Exit_PopUp"));
    EXPECT_TRUE(g.Shown("SettingPanel"));
    EXPECT_EQ(g.e().time().timeScale, 0.0);
    g.Play("tap SettingCloseBtn\nwait 0.3\n");
    EXPECT_FALSE(g.Shown("SettingPanel"));
    EXPECT_EQ(g.e().time().timeScale, 1.0);
    EXPECT_FALSE(g.e().audio().listenerPause);

    g.Play("tap SettingsBtn\nwait 0.3\ntap HomeBtn\nwait 0.3\n");
    EXPECT_EQ(g.e().activeSceneIndex(), 2) << "the menu at once, not a loading screen first";
    EXPECT_EQ(g.e().time().timeScale, 1.0);
    EXPECT_EQ(g.prefs().GetInt(Key(PrefKeys::TotalLevelPlayer)), 2) << "the level index is unchanged";
    // The menu asks about privacy the first time, once.
    EXPECT_TRUE(g.Shown("Privacy_Policy"));
    EXPECT_EQ(g.prefs().GetInt(Key(PrefKeys::FirstTime)), 1);
    // And play again from the menu: through one loading screen to the level.
    g.Play("tap PrivacyOkBtn\ntap Play_Button\n");
    int loadingScreens = 0, last = g.e().activeSceneIndex();
    for (int frame = 0; frame < 60 * 6; ++frame) {
        g.s().Step();
        const int now = g.e().activeSceneIndex();
        if (now != last && now == 5) ++loadingScreens;
        last = now;
    }
    g.Play("settle 5\n");
    EXPECT_EQ(loadingScreens, 1);
    EXPECT_EQ(g.e().activeSceneIndex(), 3);
    ASSERT_TRUE(LoadLevel::instance);
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 2);
}

TEST(LevelFlow, RatingFromTheSettingsResumesTheSoundsWhenCancelled) {
    Game g(2);
    g.Play("settle 2\ntap SettingsBtn\nwait 0.3\ntap RateBtn\n");
    EXPECT_TRUE(g.Shown("Rate_PopUp"));
    EXPECT_FALSE(g.Shown("SettingPanel"));
    g.Play("tap RateCancelBtn\n");
    EXPECT_FALSE(g.Shown("Rate_PopUp"));
    EXPECT_EQ(g.e().time().timeScale, 1.0);
    EXPECT_FALSE(g.e().audio().listenerPause);
    EXPECT_TRUE(g.Button("SettingsBtn")->interactable);
}

TEST(LevelFlow, TheExitQuestionKeepsAPausedLevelPaused) {
    Game g(1, {}, 2);
    g.Play(kFailLevel2);
    g.Play("key escape\n");
    EXPECT_TRUE(g.Shown("Exit_PopUp"));
    g.Play("tap ExitNoBtn\n");
    EXPECT_FALSE(g.Shown("Exit_PopUp"));
    EXPECT_EQ(g.e().time().timeScale, 0.0) << "the failed level stays paused under its panel";
    g.Play("key escape\ntap ExitYesBtn\n");
    EXPECT_TRUE(g.e().quitRequested);
}

}  // namespace

}  // namespace level_flow_test
