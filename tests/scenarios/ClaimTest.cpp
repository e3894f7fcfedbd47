// Claims of rewarded ads played through the headless driver: the reward granted once and
// only after its ad has gone, whether the network reports the reward or the close first;
// the multiplied coin reward claimed at any moment of the level-complete panel leading on
// to the next level; and the other payout buttons held off while a claim is under way.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/VarnelSDK.h"
#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/Ui.h"
#include "flow/CoinAnimation.h"
#include "flow/NeedleReward.h"
#include "gameplay/Truck_lock_system.h"
#include "sdk/AdNetwork.h"
#include "tests/driver/DriverTestUtil.h"

namespace claim_test {

namespace {

using nlohmann::json;
using drivertest::ScratchDir;
using drivertest::ShippedLevelFile;
using drivertest::WriteFile;

std::string Key(std::string_view k) { return std::string(k); }

// A rewarded ad that loads at once, may be closed after 1 s and earns its reward at 2 s;
// with `rewardAfterClose` the network reports that reward only after the close.
std::string Ads(bool rewardAfterClose) {
    return std::string(R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "rewardAt": 2, "rewardAfterClose": )") +
           (rewardAfterClose ? "true" : "false") + R"(},
  "interstitial": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "autoCloseAfter": 3}}}})";
}

const char* const kWinLevel1 =
    "settle 5\ntap Car_01\nsettle\ntap Car_02\nsettle\ntap Car_03\nsettle\ntap Car_04\nsettle\ntap Car_05\nsettle\n"
    "tap Car_06\nsettle\ntap Car_07\nsettle\ntap Car_08\nsettle\ntap Car_09\n";

class Game {
public:
    Game(int index, const std::string& ads, std::function<void(eng::PrefStore&)> prepare, std::string levelFile) {
        WriteFile(dir_ / "ads.json", ads);
        session_ = drivertest::OpenAtIndex(index, levelFile, prepare, dir_.str());
    }
    eng::Engine& e() { return session_->engine(); }
    json Play(const std::string& script) { return drivertest::PlayScript(*session_, script, "claims"); }
    bool Shown(const std::string& name) { return e().Find(name) != nullptr; }
    eng::Button* Button(const std::string& name) { return drivertest::FindButton(e(), name); }
    int Int(std::string_view key, int def = -99) { return e().prefs().GetInt(Key(key), def); }
    // Frames until the open ad has earned its reward (at most 10 s).
    bool UntilRewardEarned() {
        for (int i = 0; i < 600; ++i) {
            if (sdk::FullScreenAd* ad = sdk::AdNetwork::OpenAd(); ad && ad->rewardEarned()) return true;
            session_->Step();
        }
        return false;
    }
    // Wins the tutorial level and stops in the frame the level-complete panel comes up.
    void WinLevel1() {
        Play(kWinLevel1);
        for (int i = 0; i < 600 && !Shown("LevelComplete"); ++i) session_->Step();
        ASSERT_TRUE(Shown("LevelComplete"));
    }

private:
    ScratchDir dir_{"truckload-claims"};
    std::unique_ptr<driver::Session> session_;
};

bool Logged(const json& snap, const std::string& text) {
    for (const auto& l : snap["log"])
        if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

auto WithCoins(int coins) {
    return [coins](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), coins); };
}

const char* OrderName(bool rewardAfterClose) { return rewardAfterClose ? "close, then reward" : "reward, then close"; }

TEST(Claims, AnAbilityChargeIsGrantedOnceAfterItsAdHasGoneInEitherOrder) {
    for (bool rewardAfterClose : {false, true}) {
        SCOPED_TRACE(OrderName(rewardAfterClose));
        Game g(16, Ads(rewardAfterClose), [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::HelicopterCount), 0); },
               drivertest::ClassicLevelFile(2));
        g.Play("settle 5\ntap HelicopterBtn\n");
        ASSERT_TRUE(g.UntilRewardEarned());
        g.Play("wait 0.3\n");
        // Stored as soon as the network reports it (kept if the game ends behind the ad),
        // granted once the ad has gone.
        EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), rewardAfterClose ? 0 : 1);
        EXPECT_EQ(Truck_lock_system::instance->grantsMade(), 0);
        json s = g.Play("press AdCloseButton\nwait 0.1\n");
        EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 1);
        EXPECT_EQ(Truck_lock_system::instance->grantsMade(), 1);
        // Nothing more: not a stray event, not the end of the wait for a late reward.
        VarnelSDK::Registered()->OnRewardAdReward.Invoke();
        g.Play("wait 1.5\n");
        EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 1);
        EXPECT_EQ(Truck_lock_system::instance->grantsMade(), 1);
    }
}

TEST(Claims, TheMultipliedCoinsFlyOnlyOnceTheirAdHasClosedInEitherOrder) {
    for (bool rewardAfterClose : {false, true}) {
        SCOPED_TRACE(OrderName(rewardAfterClose));
        Game g(0, Ads(rewardAfterClose), WithCoins(100), ShippedLevelFile(1));
        g.WinLevel1();
        g.Play("wait 0.5\npress RewardedNextBtn\n");
        ASSERT_TRUE(g.UntilRewardEarned());
        const int bonus = NeedleReward::instance->IncreaseCoin;
        json s = g.Play("wait 0.5\n");
        // Stored as soon as the network reports it; nothing moves behind the open ad.
        EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), rewardAfterClose ? 100 : 100 + bonus);
        EXPECT_EQ(g.e().FindIncludingInactive("Counter")->GetComponent<eng::Text>()->text, "100");
        EXPECT_FALSE(g.Shown("PileOfCoinParentRewarded"));
        EXPECT_EQ(s["timeScale"], 0.0);
        s = g.Play("press AdCloseButton\nwait 0.4\n");
        EXPECT_TRUE(s["ads"]["open"].is_null());
        EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
        EXPECT_TRUE(g.Shown("PileOfCoinParentRewarded")) << "the coins fly in sight";
        EXPECT_FALSE(g.Shown("FakeLoading"));
        s = g.Play("wait 2.2\n");
        EXPECT_EQ(g.e().FindIncludingInactive("Counter")->GetComponent<eng::Text>()->text, std::to_string(100 + bonus));
        s = g.Play("settle 8\n");
        EXPECT_EQ(s["LevelPlayed"], 1) << "on to the next level";
        EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
    }
}

TEST(Claims, AClaimAtAnyMomentOfThePanelLeadsOnToTheNextLevel) {
    // Seconds after the panel came up; the panel's own pause falls 1.5 s after it.
    for (double at : {0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.3, 1.4, 1.45, 1.5}) {
        SCOPED_TRACE("claimed " + std::to_string(at) + " s after the panel");
        Game g(0, Ads(false), WithCoins(100), ShippedLevelFile(1));
        g.WinLevel1();
        g.Play("wait " + std::to_string(at) + "\npress RewardedNextBtn\n");
        ASSERT_TRUE(g.UntilRewardEarned());
        const int bonus = NeedleReward::instance->IncreaseCoin;
        g.Play("wait 0.2\npress AdCloseButton\n");
        json s = g.Play("settle 10\n");
        EXPECT_EQ(s["LevelPlayed"], 1);
        EXPECT_EQ(s["timeScale"], 1.0);
        EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
    }
}

TEST(Claims, AClaimUnderWayHoldsThePlainRewardOffUntilItsAdHasEnded) {
    Game g(0, Ads(false), WithCoins(100), ShippedLevelFile(1));
    g.WinLevel1();
    g.Play("wait 1.6\n");
    ASSERT_TRUE(g.Shown("NextBtn"));
    const int base = CoinAnimation::Instance->StoredCoins;
    // The claim waits 0.2 s before its ad: the plain button is gone from the tap on.
    json s = g.Play("press RewardedNextBtn\n");
    EXPECT_FALSE(g.Shown("NextBtn"));
    EXPECT_FALSE(g.Button("RewardedNextBtn")->enabled()) << "one claim at a time";
    EXPECT_FALSE(g.Button("ReplayBtn")->enabled()) << "the level is not left behind the ad";
    // A plain payout that reaches the handler all the same (a tap in the claim's frame).
    CoinAnimation::Instance->OpenNextCompletePopUp();
    s = g.Play("wait 0.1\n");
    EXPECT_TRUE(Logged(s, "the multiplied reward is being claimed"));
    EXPECT_FALSE(g.Shown("NextBtn"));
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100);

    // Closed before its reward: the claim ends with nothing, and both buttons are back.
    s = g.Play("wait 1.2\n");
    ASSERT_FALSE(s["ads"]["open"].is_null());
    g.Play("press AdCloseButton\nwait 1.2\n");
    EXPECT_TRUE(g.Shown("NextBtn"));
    EXPECT_TRUE(g.Button("RewardedNextBtn")->enabled());
    EXPECT_TRUE(g.Button("ReplayBtn")->enabled());
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100);

    // Claimed again and watched: the multiplied coins alone, and nothing refused.
    g.Play("wait 0.5\npress RewardedNextBtn\n");
    ASSERT_TRUE(g.UntilRewardEarned());
    const int bonus = NeedleReward::instance->IncreaseCoin;
    s = g.Play("press AdCloseButton\nsettle 8\n");
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
    EXPECT_NE(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus + base);
    EXPECT_FALSE(Logged(s, "this level has paid already"));
    EXPECT_EQ(s["LevelPlayed"], 1);
}

}  // namespace

}  // namespace claim_test
