// What the player reads in two places at once comes from one reading: the claim button's
// multiplier and the coins beside it, and an ability button's lock and its charge badge.
// Each is checked after every frame, where a stale second label would show for one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "flow/LoadLevel.h"
#include "flow/NeedleReward.h"
#include "engine/Effects.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/TutorialController.h"
#include "tests/driver/DriverTestUtil.h"

namespace one_state_test {

namespace {

using nlohmann::json;

const char* const kWinLevel1 = drivertest::kWinShippedLevel1;
const char* const kFailLevel2 =
    "settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\nwait 0.3\nsettle\n"
    "tap Car_05\nsettle\n";

std::string TextOf(eng::Engine& e, const std::string& name) {
    eng::GameObject* g = e.FindIncludingInactive(name);
    auto* t = g ? g->GetComponent<eng::Text>() : nullptr;
    return t ? t->text : "";
}

TEST(OneState, TheClaimButtonsMultiplierAndCoinsAgreeOnEveryFrame) {
    auto s = drivertest::OpenLevel(1);
    drivertest::PlayScript(*s, kWinLevel1, "win");
    eng::Engine& e = s->engine();
    ASSERT_TRUE(e.Find("RewardedNextBtn"));
    const int base = CoinAnimation::Instance->StoredCoins;
    ASSERT_GT(base, 0);
    int checked = 0, multipliers = 0;
    std::string last;
    // Three swings of the needle, then a claim with no ad to show and the swing after it.
    for (int frame = 0; frame < 60 * 7; ++frame) {
        if (frame == 60 * 4) e.Find("RewardedNextBtn")->GetComponent<eng::Button>()->Click();
        s->Step();
        const std::string label = TextOf(e, "RewardedNextBtnText");
        const std::string coins = TextOf(e, "MoreCoinsText");
        SCOPED_TRACE("frame " + std::to_string(frame) + ": \"" + label + "\" beside " + coins);
        ASSERT_EQ(label.rfind("Get x", 0), 0u);
        if (label == "Get x") continue;  // no reading yet: nothing to disagree with
        std::optional<float> m = NeedleReward::ParseMultiplier(label.substr(5));
        ASSERT_TRUE(m);
        EXPECT_EQ(coins, std::to_string(static_cast<int>(*m * static_cast<float>(base))));
        ++checked;
        if (label != last) ++multipliers;
        last = label;
    }
    EXPECT_GT(checked, 300);
    EXPECT_GE(multipliers, 4) << "the needle went over several segments";
}

// The result popup's two figures each say what they are: the coins won, the balance.
TEST(OneState, TheResultPopupNamesItsTwoFigures) {
    auto s = drivertest::OpenLevel(1);
    drivertest::PlayScript(*s, std::string(kWinLevel1) + "wait 2\ntap NextBtn\nwait 0.5\n", "plain reward");
    eng::Engine& e = s->engine();
    ASSERT_TRUE(e.Find("LevelCompleteAfterWinningPopUp"));
    EXPECT_EQ(TextOf(e, "LevelCompleteWonCaption"), "Coins won");
    EXPECT_EQ(TextOf(e, "LevelCompleteAfterCaption"), "Your coins");
    EXPECT_TRUE(e.Find("LevelCompleteWonCaption") && e.Find("LevelCompleteAfterCaption"));
}

// Levels 2 (index 1) lock both abilities; a retry builds the level scene anew behind the
// overlay, and no frame of it shows a locked button as usable or with a charge.
TEST(OneState, LockedAbilityButtonsNeverShowUnlockedWhileALevelLoads) {
    auto s = drivertest::OpenLevel(2);
    drivertest::PlayScript(*s, kFailLevel2, "fail");
    eng::Engine& e = s->engine();
    e.Find("RetryBtn")->GetComponent<eng::Button>()->Click();
    int checked = 0;
    for (int frame = 0; frame < 60 * 4; ++frame) {
        s->Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (const char* button : {"TileBtn", "HelicopterBtn"}) {
            eng::GameObject* b = e.Find(button);
            if (!b) continue;
            const bool tiles = std::string(button) == "TileBtn";
            eng::GameObject* badge = e.FindIncludingInactive(tiles ? "AbilityHeliTiles" : "AbilityHeliCircle");
            eng::GameObject* lock = e.FindIncludingInactive(tiles ? "TilesLock" : "HelicopterLock");
            EXPECT_FALSE(b->GetComponent<eng::Button>()->interactable) << button;
            EXPECT_FALSE(badge->activeInHierarchy()) << button << " shows a charge badge";
            EXPECT_TRUE(lock->activeInHierarchy()) << button << " shows no lock";
            EXPECT_FLOAT_EQ(e.FindIncludingInactive(std::string(button) + "Icon")->GetComponent<eng::Image>()->color.a, 0.5f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 1);
}

// Once the extra spots are open the spots button is done for the level, by a charge or
// by keep playing: it shows no badge that offers anything.
TEST(OneState, TheUsedSpotsButtonOffersNothing) {
    for (const char* open : {"tap TileBtn\n", "keep playing"}) {
        SCOPED_TRACE(open);
        auto s = drivertest::OpenAtIndex(16, drivertest::ClassicLevelFile(2), [](eng::PrefStore& p) {
            p.SetInt(std::string(PrefKeys::TotalCoinsCounter), 400);
        });
        eng::Engine& e = s->engine();
        drivertest::PlayScript(*s, "settle 5\n", "start");
        ASSERT_TRUE(e.Find("AbilityHeliTiles"));
        if (std::string(open) == "keep playing")
            drivertest::PlayScript(*s, std::string(kFailLevel2) + "tap KeepPlaying\nwait 0.2\n", "keep");
        else
            drivertest::PlayScript(*s, open, "spots");
        EXPECT_EQ(QueueHandling::instance->TotalSpacesForCarWaiting, 8);
        EXPECT_FALSE(e.FindIncludingInactive("TileBtn")->GetComponent<eng::Button>()->interactable);
        EXPECT_FALSE(e.Find("AbilityHeliTiles")) << "the badge is gone";
    }
}

// The tutorial answers a tap on a car the hand does not point at: that car shakes as a
// blocked car does, the hand hops, and nothing moves; the pointed car still goes.
TEST(Tutorial, ATapOffTheHandsCarShakesThatCarAndTheHandHops) {
    auto s = drivertest::OpenLevel(1);
    drivertest::PlayScript(*s, "settle 5\n", "start");
    eng::Engine& e = s->engine();
    eng::GameObject* hand = TutorialController::instance->HandIndicator;
    ASSERT_TRUE(hand && hand->activeSelf());
    const float rest = hand->transform.position().y;
    const glm::vec3 before = e.Find("Car_05")->transform.position();
    drivertest::PlayScript(*s, "tap Car_05\nwait 0.1\n", "off the hand");
    auto* anim = e.Find("Car_05")->GetComponentInChildren<eng::Animation>();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->current(), "CarWrongAni");
    EXPECT_GT(hand->transform.position().y, rest + 0.3f) << "the hand hops";
    drivertest::PlayScript(*s, "wait 0.1\ntap Car_05\nwait 0.5\n", "twice");
    EXPECT_NEAR(hand->transform.position().y, rest, 1e-3f) << "and lands where it was, tapped twice";
    EXPECT_EQ(e.Find("Car_05")->transform.position(), before) << "the car stays";
    json snap = drivertest::PlayScript(*s, "tap Car_01\nsettle\n", "the hand's car");
    bool gone = true;
    for (const auto& c : snap["AllCars"]) gone = gone && c != "Car_01";
    EXPECT_TRUE(gone);
}

}  // namespace

}  // namespace one_state_test
