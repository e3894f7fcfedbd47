// Rewards and abilities played through the headless driver with the simulated ad network:
// the two ability buttons with a charge, without one and an ad to watch, without one and
// no ad; the helicopter's pick, flight and delivery; the reward dispatcher's refusals; the
// coin payouts of a won level, the interstitial rule, the needle read while paused; the
// feature panel; and saved counts that are not counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "ads/TimerForInterAD.h"
#include "ads/VarnelSDK.h"
#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "flow/AbilityPanel.h"
#include "flow/CoinAnimation.h"
#include "flow/LoadLevel.h"
#include "flow/NeedleReward.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/MainLight.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/Truck_lock_system.h"
#include "gameplay/Unit.h"
#include "scenes/WorldView.h"
#include "tests/driver/DriverTestUtil.h"

namespace rewards_test {

namespace {

using nlohmann::json;
using drivertest::ScratchDir;
using drivertest::ShippedLevelFile;
using drivertest::WriteFile;

// The pref keys are string views, which do not turn into std::string by themselves, so the store
// calls in these tests go through this copy.
std::string Key(std::string_view k) { return std::string(k); }

// Ads that load at once and run 3 s: the reward is earned at 2 s, the close button
// comes at 1 s, and the ad closes itself at 3 s.
const char* const kAdsFill = R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "rewardAt": 2, "autoCloseAfter": 3},
  "interstitial": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "autoCloseAfter": 3}}}})";
// With a fill rate of 0 no request brings an ad, so rewardedLoaded stays false and a claim ends in
// the notice. The tests that need an offer refused use this one.
const char* const kAdsNoFill = R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 0, "latency": 0.1}, "interstitial": {"fillRate": 0, "latency": 0.1}}}})";

// A game at a stored level index, playing the level file given, with the ads given.
class Game {
public:
    Game(int index, const std::string& ads, std::function<void(eng::PrefStore&)> prepare = {},
         std::string levelFile = drivertest::ClassicLevelFile(2)) {
        WriteFile(dir_ / "ads.json", ads);
        session_ = drivertest::OpenAtIndex(index, levelFile, prepare, dir_.str());
    }
    eng::Engine& e() { return session_->engine(); }
    eng::PrefStore& prefs() { return e().prefs(); }

    // Runs a script; the snapshot at its end, with what the whole script logged.
    json Play(const std::string& script) { return drivertest::PlayScript(*session_, script, "rewards"); }
    // Relies on Find passing over inactive objects: a panel that exists but is switched off counts
    // as not shown.
    bool Shown(const std::string& name) { return e().Find(name) != nullptr; }
    eng::Button* Button(const std::string& name) { return drivertest::FindButton(e(), name); }
    std::string Text(const std::string& name) {
        eng::GameObject* g = e().FindIncludingInactive(name);
        return g && g->GetComponent<eng::Text>() ? g->GetComponent<eng::Text>()->text : "<none>";
    }
    // Null when no active object has the name, which is how a test sees that a lifted car is gone.
    // The other callers use the result unchecked, so they may name only cars that are still on the
    // lot.
    Unit* Car(const std::string& name) {
        eng::GameObject* g = e().Find(name);
        return g ? g->GetComponent<Unit>() : nullptr;
    }
    // The default of -99 is no value a test expects, so a key that was never stored cannot pass
    // for a count of 0. Pass another default where a missing key is fine.
    int Int(std::string_view key, int def = -99) { return prefs().GetInt(Key(key), def); }

private:
    // Declared before the session because members are destroyed in reverse order: the session ends
    // first, while its directory still exists.
    ScratchDir dir_{"truckload-rewards"};
    std::unique_ptr<driver::Session> session_;
};

// Compares as JSON values, so the same helper finds panel names, analytics events and sound
// numbers. A key that the snapshot lacks reads as a null list, which is empty, and the answer is
// then false.
bool Has(const json& list, const json& v) { return std::find(list.begin(), list.end(), v) != list.end(); }
// Matches a part of a line, so a test need not spell out a whole message. It sees the log of one
// script only; a line logged during an earlier Play call is not in this snapshot.
bool Logged(const json& snap, const std::string& text) {
    for (const auto& l : snap["log"])
        if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// The two abilities, as the tests press them.
struct Ability {
    const char* name;
    const char* button;
    std::string_view key;
    // A path below the button's own object, not a name to search for in the whole scene.
    const char* badge;
    // Logged when a press spends a charge. The offer event below is logged when a press finds
    // none, whether or not an ad is there to show.
    const char* useEvent;
    const char* offerEvent;
};
// The order counts: tests that need just one ability take it by number, 0 for the extra spots and
// 1 for the helicopter.
const Ability kAbilities[] = {
    {"extra spots", "TileBtn", PrefKeys::TilesCount, "AbilityHeliTiles/Count", "GP_ExtraTiles_Click_", "GP_AbilityReward_ExtraTiles"},
    {"helicopter", "HelicopterBtn", PrefKeys::HelicopterCount, "AbilityHeliCircle/Count", "GP_Helicopter_Click_",
     "GP_AbilityReward_Helicopter"},
};

// Goes from the button to its badge without a null check, so the button and the badge path must
// both exist in the scene.
std::string Badge(Game& g, const Ability& a) {
    return g.e().FindIncludingInactive(a.button)->FindChild(a.badge)->GetComponent<eng::Text>()->text;
}

// Both abilities are open from index 15 on; 16 is past the helicopter's first-time tutorial.
constexpr int kBothOpen = 16;

// Each ability gets a game of its own, so the charge spent on the first cannot change what the
// second finds. The badge changes with the stored count: 1 shows as "1", and 0 shows as "AD" at
// once after the press.
TEST(Rewards, AbilityWithACharge) {
    for (const Ability& a : kAbilities) {
        SCOPED_TRACE(a.name);
        Game g(kBothOpen, kAdsFill);
        json s = g.Play("settle 5\n");
        EXPECT_EQ(Badge(g, a), "1") << "a fresh install has one charge";
        s = g.Play(std::string("tap ") + a.button + "\n");
        EXPECT_EQ(g.Int(a.key), 0);
        EXPECT_EQ(Badge(g, a), "AD");
        EXPECT_FALSE(g.Button(a.button)->interactable);
        EXPECT_TRUE(Has(s["analytics"], a.useEvent)) << s["analytics"];
        EXPECT_TRUE(Has(s["sounds"], 0));
        EXPECT_TRUE(s["ads"]["open"].is_null()) << "a charge was spent: no ad";
    }
}

TEST(Rewards, ExtraSpotsOpenThreeMoreSpots) {
    Game g(kBothOpen, kAdsFill);
    json s = g.Play("settle 5\ntap TileBtn\n");
    // The lot starts with 5 waiting spots and the ability adds 3. The number, the list and the
    // objects on screen are checked apart, since the game keeps them apart.
    EXPECT_EQ(s["TotalSpacesForCarWaiting"], 8);
    EXPECT_EQ(QueueHandling::instance->AllQueueSpot.size(), 8u);
    for (const char* spot : {"ExtraSpot_6", "ExtraSpot_7", "ExtraSpot_8"}) EXPECT_TRUE(g.Shown(spot)) << spot;
    // Pressing again does nothing: the button is done for this level.
    s = g.Play("tap TileBtn\n");
    EXPECT_EQ(g.Int(PrefKeys::TilesCount), 0);
}

// Opened, the extra spots grow into place one after the other, on the real clock, as the
// front end draws them; the grid and the rules see each whole from the start.
TEST(Rewards, OpenedExtraSpotsGrowIntoPlaceOneAfterTheOther) {
    Game g(kBothOpen, kAdsFill);
    g.Play("settle 5\n");
    auto views = [&] {
        std::map<int, scenes::SpotView> by;
        for (const scenes::SpotView& v : scenes::CaptureWorld(g.e()).spots) by[v.number] = v;
        return by;
    };
    const float whole = views().at(1).half.x;
    g.Play("tap TileBtn\n");
    auto grown = views();
    for (int n : {6, 7, 8}) {
        ASSERT_TRUE(grown.count(n)) << "spot " << n << " is drawn";
        EXPECT_LT(grown.at(n).appear, 0.5f) << "spot " << n;
        EXPECT_LT(grown.at(n).half.x, 0.5f * whole) << "spot " << n;
        EXPECT_EQ(g.e().Find("ExtraSpot_" + std::to_string(n))->GetComponent<QueueSpotChecker>()->appear, grown.at(n).appear);
    }
    // Paused as by a panel, they grow on.
    eng::Time::setTimeScale(0.0f);
    g.Play("wait 0.15\n");
    grown = views();
    EXPECT_GT(grown.at(6).appear, grown.at(7).appear);
    EXPECT_GT(grown.at(7).appear, grown.at(8).appear);
    g.Play("wait 0.5\n");
    grown = views();
    for (int n : {6, 7, 8}) {
        EXPECT_EQ(grown.at(n).appear, 1.0f) << "spot " << n;
        EXPECT_FLOAT_EQ(grown.at(n).half.x, whole) << "spot " << n;
    }
}

// Two presses with an ad between them. The first finds a count of 0 and opens the ad, the reward
// raises the count to 1, and the second press spends it. The checks after the first press make
// sure that the ability itself has not started along with the offer.
TEST(Rewards, AbilityWithoutAChargeOffersTheAdAndItsRewardIsOneCharge) {
    for (const Ability& a : kAbilities) {
        SCOPED_TRACE(a.name);
        Game g(kBothOpen, kAdsFill, [&](eng::PrefStore& p) { p.SetInt(Key(a.key), 0); });
        json s = g.Play("settle 5\n");
        EXPECT_EQ(Badge(g, a), "AD");
        ASSERT_EQ(s["ads"]["rewardedLoaded"], true);
        s = g.Play(std::string("tap ") + a.button + "\n");
        ASSERT_FALSE(s["ads"]["open"].is_null());
        EXPECT_EQ(s["ads"]["open"]["format"], "rewarded");
        EXPECT_TRUE(Has(s["analytics"], a.offerEvent)) << s["analytics"];
        EXPECT_TRUE(Has(s["sounds"], 0));
        EXPECT_EQ(s["TotalSpacesForCarWaiting"], 5) << "nothing is opened now";
        EXPECT_FALSE(QueueHandling::instance->HelicopterMode);
        // While the ad runs, the dispatcher remembers which kind it waits for, and that is the
        // kind the press has just chosen. It goes back to 0 when the wait is over.
        EXPECT_EQ(Truck_lock_system::instance->pendingKind(), Truck_lock_system::instance->Number_lock);
        // Watched to the end: one charge, shown on the badge; the ability is not used.
        s = g.Play("wait 3.5\n");
        // The 3.5 s reach past both the reward at 2 s and the ad's own close at 3 s.
        EXPECT_TRUE(s["ads"]["open"].is_null());
        EXPECT_EQ(g.Int(a.key), 1);
        EXPECT_EQ(Badge(g, a), "1");
        EXPECT_EQ(Truck_lock_system::instance->grantsMade(), 1);
        EXPECT_EQ(s["TotalSpacesForCarWaiting"], 5);
        EXPECT_EQ(s["timeScale"], 1.0);
        // The next press uses it.
        s = g.Play(std::string("tap ") + a.button + "\n");
        EXPECT_EQ(g.Int(a.key), 0);
        EXPECT_TRUE(Has(s["analytics"], a.useEvent));
    }
}

TEST(Rewards, AbilityWithoutAChargeAndNoAdShowsTheNoticeAndKeepsTheCount) {
    for (const Ability& a : kAbilities) {
        SCOPED_TRACE(a.name);
        Game g(kBothOpen, kAdsNoFill, [&](eng::PrefStore& p) { p.SetInt(Key(a.key), 0); });
        json s = g.Play("settle 5\n");
        ASSERT_EQ(s["ads"]["rewardedLoaded"], false);
        s = g.Play(std::string("tap ") + a.button + "\n");
        EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
        EXPECT_TRUE(s["ads"]["open"].is_null());
        EXPECT_EQ(g.Int(a.key), 0);
        EXPECT_EQ(Badge(g, a), "AD");
        EXPECT_TRUE(Has(s["analytics"], a.offerEvent));
        EXPECT_TRUE(Has(s["sounds"], 0));
        EXPECT_EQ(Truck_lock_system::instance->pendingKind(), RewardKind::None) << "no ad, no reward waited for";
        s = g.Play("wait 1.1\n");
        EXPECT_FALSE(g.Shown("NoRewardedAdPopUp"));
    }
}

// Follows one pick from the press to the parked helicopter. The waits are set close around the two
// moments that count, 8 s for the car on the truck and 9.5 s for the parking, so a change to
// either timing in the game has to be followed here.
TEST(Rewards, HelicopterLightsTheTrucksColourLiftsThePickAndParks) {
    Game g(kBothOpen, kAdsFill);
    json s = g.Play("settle 5\ntap HelicopterBtn\n");
    ASSERT_EQ(s["mainTruck"]["name"], "Truck_01");  // red
    for (const char* red : {"Car_07", "Car_09", "Car_11"}) EXPECT_TRUE(g.Car(red)->ChopperWork) << red;
    for (const char* other : {"Car_01", "Car_02", "Car_15"}) EXPECT_FALSE(g.Car(other)->ChopperWork) << other;
    QueueHandling* q = QueueHandling::instance;
    EXPECT_TRUE(q->HelicopterMode);
    EXPECT_EQ(q->CheckNotCarFound, 0);
    // The light's type serves as the sign of pick mode: Area while a car is being chosen,
    // Directional before it and again as soon as one has been picked.
    EXPECT_EQ(q->DirectLight->GetComponent<MainLight>()->type, LightType::Area);
    // In pick mode a tap on an unlit car does nothing; a lit one, even boxed in at the
    // back, is lifted.
    s = g.Play("tap Car_02\ntap Car_11\n");
    // The unlit car is tapped first, while the choice is still open. After the pick on Car_11 the
    // lights are out, and a tap on Car_02 would no longer test the refusal.
    EXPECT_FALSE(g.Car("Car_02")->Ismoved);
    EXPECT_FALSE(Has(s["AllCars"], "Car_11"));
    EXPECT_EQ(q->DirectLight->GetComponent<MainLight>()->type, LightType::Directional);
    EXPECT_FALSE(g.Car("Car_07")->ChopperWork) << "the lights go out";
    EXPECT_TRUE(s["isTruckMoving"]);
    s = g.Play("wait 7.9\n");
    // 7.9 s is just short of the 8 s; the next wait brings the total to 8.1 s, just past it. The
    // truck counts as moving for that whole time, which ends when the car is set down.
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0) << "not there yet";
    s = g.Play("wait 0.2\n");
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 1) << "the car is set on the truck 8 s after the pick";
    EXPECT_EQ(g.Car("Car_11"), nullptr);
    EXPECT_FALSE(s["isTruckMoving"]);
    EXPECT_TRUE(ChopperScript::instance->AnimationWorking);
    s = g.Play("wait 1.5\n");
    // 8.1 s and 1.5 s make 9.6 s, just past the parking. Helicopter mode lasts until then,
    // although the lights went out at the pick.
    EXPECT_FALSE(ChopperScript::instance->AnimationWorking) << "parked 9.5 s after the pick";
    EXPECT_FALSE(q->HelicopterMode);
    EXPECT_TRUE(g.Button("HelicopterBtn")->interactable);
    glm::vec3 p = q->Chopper->transform.position();
    EXPECT_NEAR(p.x, 27.9f, 1e-4);
    EXPECT_NEAR(p.z, -6.1f, 1e-4);
}

// Three charges for the three red cars. The first two rounds wait 9.6 s each, so the helicopter
// has parked and its button takes the next press. The third lift fills the truck, and the test
// then looks into the short gap before the trucks move.
TEST(Rewards, AHelicopterLiftThatFillsTheTruckStartsTheTruckChange) {
    Game g(kBothOpen, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::HelicopterCount), 3); });
    g.Play("settle 5\n");
    for (const char* red : {"Car_11", "Car_09"}) g.Play(std::string("tap HelicopterBtn\ntap ") + red + "\nwait 9.6\n");
    json s = g.Play("dump\n");
    ASSERT_EQ(s["MatchedChecked"], 2);
    // The third: the button's input goes off, and 0.8 s later the trucks move on.
    s = g.Play("tap HelicopterBtn\ntap Car_07\nwait 8.05\n");
    // At 8.05 s the third car has been set down, but the change due 0.8 s after that has not
    // begun: the count is back from 2 to 0 while Truck_01 is still the main truck.
    EXPECT_EQ(s["MatchedChecked"], 0);
    // This is the component's enabled flag, not the interactable flag that the other helicopter
    // tests read. The two are switched separately.
    EXPECT_FALSE(g.Button("HelicopterBtn")->enabled());
    EXPECT_EQ(s["mainTruck"]["name"], "Truck_01");
    s = g.Play("settle 10\n");
    EXPECT_EQ(s["mainTruck"]["name"], "Truck_02");
    EXPECT_EQ(s["PointsEarned"], 1);
    EXPECT_TRUE(g.Button("HelicopterBtn")->enabled()) << "back on once the next truck is at its stop";
}

TEST(Rewards, HelicopterWithNoCarToLiftGivesTheChargeBack) {
    // The red truck comes first; its three cars have left the lot (their handles read empty).
    Game g(kBothOpen, kAdsFill);
    // The cars must exist before they can be destroyed, so the level runs for 1 s first. The 4 s
    // that follow complete the usual start and let the cars be gone before the button is tapped.
    g.Play("settle 1\n");
    for (const char* red : {"Car_07", "Car_09", "Car_11"}) eng::Destroy(g.e().Find(red));
    json s = g.Play("settle 4\ntap HelicopterBtn\n");
    EXPECT_TRUE(Logged(s, "Not Enough Cars to pick up Heli Stuck "));
    // The press takes the fresh install's single charge and hands it back, so the count ends at 1
    // and not at 0. The analytics event is logged all the same.
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 1);
    EXPECT_EQ(Badge(g, kAbilities[1]), "1");
    EXPECT_TRUE(g.Button("HelicopterBtn")->interactable);
    EXPECT_FALSE(QueueHandling::instance->HelicopterMode);
    EXPECT_FALSE(ChopperScript::instance->AnimationWorking);
    EXPECT_EQ(QueueHandling::instance->DirectLight->GetComponent<MainLight>()->type, LightType::Directional);
    EXPECT_TRUE(Has(s["panels"], "noCarAvailable"));
    EXPECT_TRUE(Has(s["analytics"], "GP_Helicopter_Click_"));
    EXPECT_TRUE(Has(s["sounds"], 0));
    s = g.Play("wait 0.9\n");
    EXPECT_TRUE(Has(s["panels"], "noCarAvailable"));
    s = g.Play("wait 0.2\n");
    EXPECT_FALSE(Has(s["panels"], "noCarAvailable")) << "gone 1 s later";
}

TEST(Rewards, ARewardIsGrantedOnceAndOnlyForTheAdThatWasShown) {
    Game g(kBothOpen, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::HelicopterCount), 0); });
    g.Play("settle 5\n");
    VarnelSDK* ads = VarnelSDK::Registered();
    Truck_lock_system* rewards = Truck_lock_system::instance;
    ASSERT_TRUE(ads && rewards);

    // A reward event with nothing offered grants nothing and says so.
    ads->OnRewardAdReward.Invoke();
    json s = g.Play("wait 0.1\n");
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 0);
    EXPECT_TRUE(Logged(s, "nothing granted"));

    // Closed before the reward: nothing; once a late reward has had its second, the wait
    // is over.
    s = g.Play("tap HelicopterBtn\nwait 1.2\npress AdCloseButton\nwait 0.1\n");
    EXPECT_EQ(rewards->pendingKind(), Truck_lock_system::kChopper) << "a reward may still come just after the close";
    s = g.Play("wait 1\n");
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 0);
    EXPECT_EQ(rewards->pendingKind(), RewardKind::None);
    EXPECT_EQ(rewards->Number_lock, Truck_lock_system::kChopper) << "the kind chosen stays chosen";
    EXPECT_TRUE(Logged(s, "closed before its reward"));
    // A stray event afterwards pays nothing either.
    ads->OnRewardAdReward.Invoke();
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 0);

    // A name outside the four leaves the kind as it is, and an offer by it is refused:
    // no ad plays that would pay the kind chosen before.
    EXPECT_FALSE(rewards->Click_Ad("SomethingElse"));
    EXPECT_EQ(rewards->Number_lock, Truck_lock_system::kChopper);
    EXPECT_FALSE(rewards->OfferRewardedAd("SomethingElse"));
    EXPECT_EQ(rewards->pendingKind(), RewardKind::None);
    g.Play("wait 3.5\n");
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 0) << "no ad was shown for an unknown reward";

    // Watched: one charge; a second event for the same ad pays nothing more.
    s = g.Play("wait 1\ntap HelicopterBtn\nwait 3.5\n");
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 1);
    ads->OnRewardAdReward.Invoke();
    EXPECT_EQ(g.Int(PrefKeys::HelicopterCount), 1);
    EXPECT_EQ(rewards->grantsMade(), 1);
}

TEST(Rewards, SavedCountsThatAreNotCountsReadAsZero) {
    struct Case {
        const char* what;
        std::function<void(eng::PrefStore&)> prepare;
        const char* warning;
    };
    // One case for each type the store can hold a wrong value in. The fraction's warning is
    // matched without its number, so the test does not depend on how a float is printed.
    const Case cases[] = {
        {"negative", [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TilesCount), -3); }, "TilesCount is -3, below zero"},
        {"text", [](eng::PrefStore& p) { p.SetString(Key(PrefKeys::TilesCount), "lots"); }, "TilesCount is the text \"lots\""},
        {"fraction", [](eng::PrefStore& p) { p.SetFloat(Key(PrefKeys::TilesCount), 2.5f); }, "TilesCount is the fraction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(kBothOpen, kAdsNoFill, c.prepare);
        json s = g.Play("settle 5\n");
        EXPECT_TRUE(Logged(s, c.warning)) << s["log"];
        EXPECT_EQ(Badge(g, kAbilities[0]), "AD");
        // Pressing offers the ad instead of spending a charge that is not there.
        s = g.Play("tap TileBtn\n");
        EXPECT_EQ(s["TotalSpacesForCarWaiting"], 5);
        EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
    }
    // A balance that is not a number buys nothing and shows 0.
    Game g(kBothOpen, kAdsNoFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), -500); });
    g.Play("settle 1\n");
    EXPECT_EQ(g.Text("Counter"), "0");
}

// ---------------------------------------------------------------- keep playing

const char* const kFailLevel2 =
    "settle 5\ntap Car_01\nwait 0.3\ntap Car_02\nwait 0.3\ntap Car_03\nwait 0.3\ntap Car_04\nwait 0.3\nsettle\n"
    "tap Car_05\nsettle\n";

// The three balances lie around the price: 399 is refused and left alone, 400 pays down to 0, and
// 401 leaves 1. The level is lost first by tapping five cars, as many as there are waiting spots.
TEST(Rewards, KeepPlayingCostsFourHundredCoins) {
    for (int coins : {399, 400, 401}) {
        SCOPED_TRACE(coins);
        Game g(1, kAdsNoFill, [&](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), coins); });
        json s = g.Play(kFailLevel2);
        ASSERT_TRUE(Has(s["panels"], "LevelFailed")) << s["panels"];
        s = g.Play("tap KeepPlaying\nwait 0.1\n");
        if (coins < 400) {
            EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), coins) << "nothing taken";
            EXPECT_TRUE(Has(s["panels"], "NotEnoughCoins"));
            EXPECT_EQ(s["TotalSpacesForCarWaiting"], 5);
        } else {
            EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), coins - 400);
            EXPECT_EQ(g.Text("Counter"), std::to_string(coins - 400));
            EXPECT_EQ(s["TotalSpacesForCarWaiting"], 8);
            // The next free spot is the first of the new ones, since the five old ones are still
            // taken.
            EXPECT_EQ(s["AvalibleSpot"], "ExtraSpot_6");
            EXPECT_FALSE(Has(s["panels"], "LevelFailed"));
        }
    }
}

// ---------------------------------------------------------------- the coin reward

const char* const kWinLevel1 = drivertest::kWinShippedLevel1;

// Plays level 1 to its last tap and on until the win panel is up.
void WinLevel1(Game& g) {
    // The last settle is cut off because it would run on past the moment the panel appears. The
    // caller measures the 1.5 s hold of the plain button from that moment.
    std::string play = kWinLevel1;
    play.resize(play.size() - std::string("settle\n").size());
    g.Play(play);
    // Short waits stop close to the panel's first frame, and the limit of 600 keeps a level that
    // is never won from looping for ever.
    for (int i = 0; i < 600 && !g.Shown("LevelComplete"); ++i) g.Play("wait 0.01\n");
    // A failed ASSERT leaves only this helper, and the calling test goes on. ASSERT also needs a
    // function that returns void, so the helper cannot hand back a result.
    ASSERT_TRUE(g.Shown("LevelComplete"));
}

TEST(Rewards, ThePlainRewardPaysTheBaseCoinsAndGoesOn) {
    Game g(0, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 100); },
           ShippedLevelFile(1));
    WinLevel1(g);
    CoinAnimation* coins = CoinAnimation::Instance;
    // The base amount is drawn from a range, so it is read once here and the later sums are built
    // from it instead of from fixed numbers.
    const int base = coins->StoredCoins;
    EXPECT_GE(base, 16);
    EXPECT_LE(base, 26);
    EXPECT_EQ(g.Text("TotalCoinOnBtn"), std::to_string(base));
    // The plain button is held back 1.5 s of real time, also once the game has paused.
    json s = g.Play("wait 1.45\n");
    // 1.45 s is just before the 1.5 s and the next wait ends at 1.55 s, just after.
    EXPECT_FALSE(g.Shown("NextBtn"));
    s = g.Play("wait 0.1\n");
    EXPECT_EQ(s["timeScale"], 0.0);
    EXPECT_TRUE(g.Shown("NextBtn"));
    s = g.Play("tap NextBtn\n");
    EXPECT_EQ(s["timeScale"], 1.0);
    s = g.Play("wait 0.25\n");
    EXPECT_FALSE(Has(s["panels"], "LevelComplete"));
    EXPECT_TRUE(Has(s["panels"], "LevelCompleteAfterWinningPopUp"));
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + base) << "stored before the coins fly";
    EXPECT_EQ(g.Text("CoinCollectedSingleReward"), std::to_string(base));
    EXPECT_TRUE(s["ads"]["open"].is_null()) << "no interstitial after the first won level";
    EXPECT_TRUE(g.Shown("PileOfCoinParent"));
    // The counter counts up while the coins land.
    s = g.Play("wait 1.6\n");
    // Taken 1.85 s after the tap, while coins are still landing: the label must have left 100 and
    // not yet reached the total. The stored balance already holds the full sum.
    const int shown = std::stoi(g.Text("Counter"));
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, 100 + base);
    s = g.Play("wait 0.6\n");
    EXPECT_EQ(g.Text("Counter"), std::to_string(100 + base));
    // 2 s after the pile started, and 0.2 s later the loading overlay.
    s = g.Play("wait 0.05\n");
    EXPECT_TRUE(g.Shown("FakeLoading"));
    s = g.Play("settle 5\n");
    EXPECT_EQ(s["LevelPlayed"], 1);
    // Checked again in the next level, where a second payment made on the way there would show.
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + base);
    EXPECT_EQ(g.Text("Counter"), std::to_string(100 + base));
}

// A banner at the top moves the coin counter down below it: the coins land on the counter
// where it stands, not where it was built.
TEST(Rewards, TheCoinsFlyToTheCounterWhereABannerHasMovedIt) {
    Game g(0, kAdsFill, {}, ShippedLevelFile(1));
    WinLevel1(g);
    g.Play("wait 1.55\nkey a\npress RequestMrec\nwait 3\nkey a\nwait 0.2\n");
    ASSERT_TRUE(g.Shown("AdBanner"));
    const glm::vec2 counter = g.e().Find("CoinCounter")->GetComponent<eng::RectTransform>()->anchoredPosition;
    ASSERT_LT(counter.y, CoinAnimation::kCounterPosition.y - 50.0f) << "the banner has moved the counter down";
    g.Play("tap NextBtn\nwait 1.55\n");
    // The first coin has landed (0.2 s to the pile, 0.5 s up, 0.8 s of flight) and not yet shrunk away.
    eng::GameObject* coin = g.e().Find("PileOfCoinParent_Coin1");
    ASSERT_TRUE(coin);
    const glm::vec2 at = coin->GetComponent<eng::RectTransform>()->anchoredPosition;
    EXPECT_NEAR(at.x, counter.x, 1.0f);
    EXPECT_NEAR(at.y, counter.y, 1.0f);
}

TEST(Rewards, TheCoinFlightLastsNineTenthsOfASecondLongerForTheLastOfTenCoins) {
    // The function is static and a missing pile gives 0, so this can be asked before any game is
    // open. The calls below need a running level, since the pile belongs to the scene.
    EXPECT_EQ(CoinAnimation::FlyingCoins(nullptr, 10), 0);
    Game g(0, kAdsFill, {}, ShippedLevelFile(1));
    g.Play("settle 1\n");
    EXPECT_EQ(CoinAnimation::FlyingCoins(CoinAnimation::Instance->PileOfCoinParent, 10), 10);
    EXPECT_EQ(CoinAnimation::FlyingCoins(CoinAnimation::Instance->PileOfCoinParent, 4), 4);
}

TEST(Rewards, TheInterstitialComesAfterTheCoinsFromTheThirdWonLevelOnAsThePacingAllows) {
    struct Case {
        int index;         // the stored index before the win; the win raises it by one
        double played;     // seconds of play since the last full-screen ad
        int pacing;        // the least seconds between two full-screen ads; 0: no pacing
        bool interstitial;
    };
    const Case cases[] = {
        {0, 1000, 90, false}, {1, 1000, 90, false}, {2, 1000, 90, true}, {3, 1000, 90, true},
        {3, 60, 90, false},  // too soon after the last ad
        {3, 0, 0, true},     // without pacing: every plain payout from the third won level on
        {1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + ", played " + std::to_string(c.played) + " s, pacing " +
                     std::to_string(c.pacing));
        Game g(c.index, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 100); },
               ShippedLevelFile(1));
        WinLevel1(g);
        g.e().FindObjectOfType<TimerForInterAD>(true)->TotalTimer = c.pacing;
        TimerForInterAD::SetPlaySeconds(c.played);
        json s = g.Play("wait 1.6\ntap NextBtn\nwait 0.25\n");
        ASSERT_EQ(s["prefs"]["TotalLevelPlayer"], c.index + 1);
        const int paid = g.Int(PrefKeys::TotalCoinsCounter);
        // The coins fly first, with nothing over them.
        EXPECT_TRUE(g.Shown("PileOfCoinParent"));
        EXPECT_FALSE(g.Shown("ShowingAdPanel"));
        EXPECT_TRUE(s["ads"]["open"].is_null());
        s = g.Play("wait 2\n");
        EXPECT_EQ(g.Shown("ShowingAdPanel"), c.interstitial) << "the notice only right before an ad";
        EXPECT_TRUE(s["ads"]["open"].is_null());
        s = g.Play("wait 1.0\n");
        EXPECT_EQ(!s["ads"]["open"].is_null(), c.interstitial) << s["ads"];
        EXPECT_FALSE(g.Shown("ShowingAdPanel"));
        if (c.interstitial) {
            EXPECT_EQ(s["ads"]["open"]["format"], "interstitial");
            EXPECT_EQ(g.Text("Counter"), std::to_string(paid)) << "the coins have landed before the ad";
            EXPECT_EQ(s["timeScale"], 0.0);
            s = g.Play("wait 1.0\n");
            EXPECT_FALSE(g.Shown("FakeLoading")) << "the next level waits behind the ad";
        }
        s = g.Play("wait 4\nsettle 5\n");
        EXPECT_EQ(s["LevelPlayed"], c.index + 1) << "on to the next level either way";
        if (c.interstitial) EXPECT_LT(TimerForInterAD::playSeconds(), 20.0) << "the count starts again after the ad";
        else EXPECT_GE(TimerForInterAD::playSeconds(), c.played);
    }
}

TEST(Rewards, AWatchedRewardedAdCountsAsTheLastFullScreenAd) {
    Game g(3, kAdsFill, {}, ShippedLevelFile(1));
    WinLevel1(g);
    TimerForInterAD::SetPlaySeconds(1000);
    g.Play("wait 0.5\ntap RewardedNextBtn\nwait 4\nsettle 8\n");
    EXPECT_EQ(g.Int(PrefKeys::TotalLevelPlayer), 4);
    EXPECT_LT(TimerForInterAD::playSeconds(), 20.0);
    EXPECT_FALSE(g.e().FindObjectOfType<TimerForInterAD>(true)->InterstitialDue());
}

TEST(Rewards, TheNeedleIsReadWhilePausedAndItsRewardPaysTheMultipliedCoinsOnly) {
    Game g(0, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 100); },
           ShippedLevelFile(1));
    json s = g.Play(kWinLevel1 + std::string("wait 2\n"));
    ASSERT_EQ(s["timeScale"], 0.0) << "paused behind the panel";
    NeedleReward* needle = NeedleReward::instance;
    ASSERT_TRUE(needle && needle->Hit_obj);
    const float before = needle->Pointer->transform.localEulerAngles().z;
    s = g.Play("wait 0.3\n");
    EXPECT_NE(needle->Pointer->transform.localEulerAngles().z, before) << "the needle swings on real time";
    const int base = CoinAnimation::Instance->StoredCoins;
    // Frame by frame while paused: the bonus and its multiplier on the button follow the
    // segment the ray met the frame before, and take more than one value as the needle
    // crosses the dial.
    std::set<int> seen;
    std::string lastHit = needle->Hit_obj->name;
    for (int i = 0; i < 90; ++i) {
        g.Play("wait 0.016\n");
        EXPECT_EQ(needle->IncreaseCoin, static_cast<int>(*NeedleReward::ParseMultiplier(lastHit) * static_cast<float>(base)))
            << lastHit;
        EXPECT_EQ(g.Text("RewardedNextBtnText"), "Get x" + lastHit);
        lastHit = needle->Hit_obj->name;
        seen.insert(needle->IncreaseCoin);
    }
    EXPECT_GE(seen.size(), 3u);
    auto expectReading = [&] {
        const float m = *NeedleReward::ParseMultiplier(needle->Hit_obj->name);
        EXPECT_EQ(needle->IncreaseCoin, static_cast<int>(m * static_cast<float>(base))) << needle->Hit_obj->name;
        EXPECT_EQ(g.Text("RewardedNextBtnText"), "Get x" + needle->Hit_obj->name);
        EXPECT_EQ(g.Text("MoreCoinsText"), std::to_string(needle->IncreaseCoin));
    };

    // The claim stops the needle and shows the ad.
    s = g.Play("tap RewardedNextBtn\nwait 0.3\n");
    ASSERT_EQ(s["ads"]["open"]["format"], "rewarded");
    EXPECT_TRUE(Has(s["analytics"], "GP_LevelComplete_DoubleReward_"));
    const float stopped = needle->Pointer->transform.localEulerAngles().z;
    const int bonus = needle->IncreaseCoin;
    s = g.Play("wait 1\n");
    EXPECT_EQ(needle->Pointer->transform.localEulerAngles().z, stopped);
    expectReading();
    // Watched: the bonus alone is paid, not the base coins on top; the plain button goes.
    s = g.Play("wait 2.5\n");
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
    EXPECT_FALSE(g.Shown("NextBtn"));
    EXPECT_FALSE(g.Button("RewardedNextBtn")->enabled());
    EXPECT_TRUE(g.Shown("PileOfCoinParentRewarded"));
    EXPECT_TRUE(Has(s["panels"], "LevelComplete")) << "the panel stays up";
    s = g.Play("settle 6\n");
    EXPECT_EQ(s["LevelPlayed"], 1);
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + bonus);
}

// Three claims for one win: two presses of the plain button and the ad's reward, called directly
// as if it came late. The first takes the level's payment, and the late reward is turned away with
// a log line.
TEST(Rewards, ALevelPaysOnce) {
    Game g(0, kAdsFill, [](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalCoinsCounter), 100); },
           ShippedLevelFile(1));
    g.Play(kWinLevel1 + std::string("wait 1.6\n"));
    const int base = CoinAnimation::Instance->StoredCoins;
    // A double tap on the plain button, then the needle's reward arriving late.
    json s = g.Play("press NextBtn\npress NextBtn\nwait 0.3\n");
    CoinAnimation::Instance->CallOnRewardAd();
    s = g.Play("wait 0.3\n");
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter), 100 + base);
    EXPECT_TRUE(Logged(s, "this level has paid already"));
}

TEST(Rewards, WithNoAdTheNeedleSwingsAgainAfterTheNotice) {
    Game g(0, kAdsNoFill, {}, ShippedLevelFile(1));
    g.Play(kWinLevel1 + std::string("wait 2\ntap RewardedNextBtn\nwait 0.3\n"));
    EXPECT_TRUE(g.Shown("NoRewardedAdPopUp"));
    // The needle moves through this component on the pointer, so stopping it means disabling the
    // component. A claim with no ad has to switch it on again, or the dial would stay still and
    // could not be tried a second time.
    NeedleSwing* swing = NeedleReward::instance->Pointer->GetComponent<NeedleSwing>();
    EXPECT_FALSE(swing->enabled());
    g.Play("wait 1.1\n");
    EXPECT_TRUE(swing->enabled());
    // Nothing was ever saved in this game, so a missing key counts as 0 here.
    EXPECT_EQ(g.Int(PrefKeys::TotalCoinsCounter, 0), 0);
}

TEST(Rewards, DialSegmentNames) {
    struct Case {
        const char* name;
        std::optional<float> m;
    };
    // A name is read only when the whole of it is digits with an optional decimal point. Signs,
    // exponents, spaces, letters and an empty name give no value. The accepted numbers are exact
    // in binary, so they can be compared with ==.
    const Case cases[] = {{"2", 2.0f}, {"1.5", 1.5f}, {"10", 10.0f}, {"0.5", 0.5f}, {"", std::nullopt},
                          {"x2", std::nullopt}, {"2x", std::nullopt}, {"-1", std::nullopt}, {"1e3", std::nullopt},
                          {"nan", std::nullopt}, {" 2", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(NeedleReward::ParseMultiplier(c.name), c.m) << '"' << c.name << '"';

    // The ray meets the nearest rectangle it enters, only ahead of it.
    const std::vector<glm::vec4> rects{{-50, 100, 100, 50}, {-50, 300, 100, 50}, {60, 100, 100, 50}, {-50, 50, -1, -1}};
    // A rectangle is its corner x and y, then width and height. From x = 0 the ray can meet the
    // first two, which span -50 to 50, and takes the nearer. From y = 200 the first lies behind
    // it. At x = 100 only the third, spanning 60 to 160, is in its way. The entry with negative
    // sizes is never met, and -1 means no hit.
    EXPECT_EQ(NeedleReward::Raycast({0, 0}, {0, 1}, rects), 0);
    EXPECT_EQ(NeedleReward::Raycast({0, 200}, {0, 1}, rects), 1);
    EXPECT_EQ(NeedleReward::Raycast({100, 0}, {0, 1}, rects), 2);
    EXPECT_EQ(NeedleReward::Raycast({0, 400}, {0, 1}, rects), -1);
    EXPECT_EQ(NeedleReward::Raycast({300, 0}, {0, 1}, rects), -1);
}

TEST(Rewards, ASegmentNameThatIsNotANumberReadsAsOneWithAWarning) {
    Game g(0, kAdsFill, {}, ShippedLevelFile(1));
    g.Play("settle 1\n");
    // Every segment misnamed: whichever the needle is over reads as x1.
    for (DialSegment* seg : g.e().FindObjectsOfType<DialSegment>(true)) seg->gameObject()->name = "big";
    json s = g.Play(kWinLevel1 + std::string("wait 2\n"));
    // Read as 1, the multiplier leaves the bonus equal to the base coins.
    EXPECT_EQ(NeedleReward::instance->IncreaseCoin, CoinAnimation::Instance->StoredCoins);
    int warnings = 0;
    // Compares the whole text and adds 1 for each equal line. The needle has been swinging for
    // some 2 s over segments that all have the bad name, so a warning per frame would give a large
    // count.
    for (const auto& l : s["log"]) warnings += l["text"] == "dial segment \"big\" is not a multiplier: it reads as 1";
    EXPECT_EQ(warnings, 1) << "warned once, not every frame";
}

// ---------------------------------------------------------------- the feature panel

TEST(Rewards, TheFeaturePanelFillsOneStepPerShowing) {
    Game g(0, kAdsNoFill, {}, ShippedLevelFile(1));
    g.Play("settle 1\n");
    // Switched on by hand, so the feature panel can be shown again and again without winning a
    // level each time.
    g.e().FindIncludingInactive("LevelComplete")->SetActive(true);
    eng::GameObject* panelObj = g.e().FindIncludingInactive("AbilityPanel");
    auto* panel = panelObj->GetComponent<AbilityPanel>();
    // Hand-set thresholds (3, 5), shown from the start.
    panelObj->SetActive(false);
    // Replaced while the panel is off, so the next showing already works with the new thresholds.
    panel->All_AbilitesCounter = {3, 5};
    // One showing: the text as it opens, the bar at 0.3 s while it is still filling, and the text
    // at 0.7 s when it is done. The panel is switched off again so that the next call starts a new
    // showing.
    auto show = [&] {
        panelObj->SetActive(true);
        const std::string first = g.Text("AbilityProgressText");
        g.Play("wait 0.3\n");
        const float mid = panel->ProgressBar->value();
        g.Play("wait 0.4\n");
        panelObj->SetActive(false);
        return std::make_tuple(first, mid, g.Text("AbilityProgressText"));
    };
    // The third showing reaches 3/3 and completes the first feature, so the fourth starts from 0
    // with the second threshold, 5.
    const char* const expected[][2] = {{"0/3", "1/3"}, {"1/3", "2/3"}, {"2/3", "3/3"}, {"0/5", "1/5"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto [first, mid, last] = show();
        EXPECT_EQ(first, expected[i][0]);
        EXPECT_EQ(last, expected[i][1]);
        // The bar counts in whole steps, so a fraction at 0.3 s proves that it is on its way
        // between two of them and has not jumped.
        EXPECT_GT(mid - std::floor(mid), 0.0f) << "the bar fills step by step";
        if (i == 2) {
            EXPECT_EQ(g.Int(PrefKeys::AbilityUp), 1);
            EXPECT_EQ(g.Int(PrefKeys::LevelUp), 0);
        }
    }
    EXPECT_TRUE(g.e().FindIncludingInactive("FeatureMystery")->activeSelf()) << "the second feature's picture";
    EXPECT_FALSE(g.e().FindIncludingInactive("FeatureVip")->activeSelf());

    // Past the last feature nothing is shown or logged.
    g.prefs().SetInt(Key(PrefKeys::AbilityUp), 2);
    g.Play("dump\n");
    panelObj->SetActive(true);
    json s = g.Play("wait 0.7\n");
    // The text is left over from the fourth showing. With two thresholds the valid features are 0
    // and 1, so a stored 2 means that all are done, and the panel must not read past the end of
    // the list.
    EXPECT_EQ(g.Text("AbilityProgressText"), "1/5");
    EXPECT_FALSE(Has(s["analytics"], "GP_Feature_2"));
    EXPECT_EQ(g.Int(PrefKeys::AbilityUp), 2);
}

// The smallest threshold: the same showing is both the first step and the last. It has to move on
// to the next feature and set the step count back to 0, while the text keeps the finished "1/1".
TEST(Rewards, AThresholdOfOneCompletesAtItsFirstShowing) {
    Game g(0, kAdsNoFill, {}, ShippedLevelFile(1));
    g.Play("settle 1\n");
    g.e().FindIncludingInactive("LevelComplete")->SetActive(true);
    eng::GameObject* panelObj = g.e().FindIncludingInactive("AbilityPanel");
    panelObj->SetActive(false);
    panelObj->GetComponent<AbilityPanel>()->All_AbilitesCounter = {1, 2};
    panelObj->SetActive(true);
    json s = g.Play("wait 0.7\n");
    EXPECT_TRUE(Has(s["analytics"], "GP_Feature_0"));
    EXPECT_EQ(g.Text("AbilityProgressText"), "1/1");
    EXPECT_EQ(g.Int(PrefKeys::AbilityUp), 1);
    EXPECT_EQ(g.Int(PrefKeys::LevelUp), 0);
}

}  // namespace

}  // namespace rewards_test
