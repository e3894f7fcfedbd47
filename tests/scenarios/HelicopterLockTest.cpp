// The helicopter and the lots it can still save: a press that finds only cars already on
// their way gives the charge back instead of waiting for a pick that can never come, and
// the softlock watch leaves a lot alone while a lift (a charge, or an ad for one) could
// still move it on.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "tests/driver/DriverTestUtil.h"

namespace helicopter_lock_test {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kSource = TRUCKLOAD_SOURCE_DIR;

const char* const kAdsFill = R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "rewardAt": 2, "autoCloseAfter": 3},
  "interstitial": {"fillRate": 1, "latency": 0.1, "length": 3, "closeAfter": 1, "autoCloseAfter": 3}}}})";
const char* const kAdsNoFill = R"({"network": {"initLatency": 0.1, "formats": {
  "rewarded": {"fillRate": 0, "latency": 0.1}, "interstitial": {"fillRate": 0, "latency": 0.1}}}})";

// Past the helicopter's unlock and its first-time tutorial.
constexpr int kHelicopterOpen = 16;

class Game {
public:
    Game(const std::string& levelFile, const char* ads, int charges) {
        drivertest::WriteFile(dir_ / "ads.json", ads);
        session_ = drivertest::OpenAtIndex(
            kHelicopterOpen, levelFile,
            [&](eng::PrefStore& p) { p.SetInt(std::string(PrefKeys::HelicopterCount), charges); }, dir_.str());
    }
    json Play(const std::string& script) { return drivertest::PlayScript(*session_, script, "helicopter"); }
    eng::Engine& e() { return session_->engine(); }
    int Charges() { return e().prefs().GetInt(std::string(PrefKeys::HelicopterCount), -99); }

private:
    drivertest::ScratchDir dir_{"truckload-helicopter"};
    std::unique_ptr<driver::Session> session_;
};

bool Has(const json& list, const json& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// One open row of three red and three blue cars: every car can leave at once.
std::string OpenRow(const drivertest::ScratchDir& dir) {
    json j = json::parse(drivertest::ShippedLevel(1));
    j["tutorial"] = false;
    j["trucks"] = json::parse(R"([{"name": "Truck_Red", "color": "Red", "stop": "Stop_Upcoming"},
                                  {"name": "Truck_Blue", "color": "Blue", "stop": "Stop_3"}])");
    j["cars"] = json::array();
    const char* colours[] = {"Red", "Red", "Red", "Blue", "Blue", "Blue"};
    for (int i = 0; i < 6; ++i)
        j["cars"].push_back({{"name", std::string(colours[i]) + "_" + std::to_string(i % 3 + 1)},
                             {"color", colours[i]},
                             {"position", {-2.5 + i, -10}}});
    drivertest::WriteFile(dir / "row.json", j.dump(2));
    return (dir / "row.json").string();
}

// Pressed in the frame after the last red cars were tapped, the helicopter finds those
// cars on their way to the truck: none is lit, the charge comes back and play goes on.
TEST(HelicopterPick, PressedWhileTheLastCarsOfTheColourAreOnTheirWayGivesTheChargeBack) {
    drivertest::ScratchDir dir("truckload-row");
    Game g(OpenRow(dir), kAdsFill, 1);
    g.Play("settle 5\n");
    // Each tap's answer comes a frame later: the press sees the third red still asking.
    json s = g.Play("tap Red_1\ntap Red_2\ntap Red_3\ntap HelicopterBtn\n");
    QueueHandling* q = QueueHandling::instance;
    EXPECT_FALSE(q->HelicopterMode);
    EXPECT_FALSE(ChopperScript::instance->AnimationWorking);
    EXPECT_EQ(g.Charges(), 1);
    EXPECT_TRUE(Has(s["panels"], "noCarAvailable"));
    s = g.Play("settle 10\n");
    EXPECT_EQ(s["PointsEarned"], 1);
    EXPECT_FALSE(q->HelicopterMode);
    s = g.Play("tap Blue_1\ntap Blue_2\ntap Blue_3\nsettle 10\n");
    EXPECT_TRUE(Has(s["panels"], "LevelComplete")) << s["panels"];
}

// A car lit at the press that is taken before it is picked (its own tap's answer came in)
// goes dark; with none left the pick ends and the charge is given back.
TEST(HelicopterPick, APickWithNothingLitLeftEnds) {
    drivertest::ScratchDir dir("truckload-row");
    Game g(OpenRow(dir), kAdsFill, 1);
    g.Play("settle 5\ntap Red_1\ntap Red_2\nsettle 5\n");
    json s = g.Play("tap HelicopterBtn\n");
    Unit* red3 = g.e().Find("Red_3")->GetComponent<Unit>();
    ASSERT_TRUE(red3->ChopperWork);
    ASSERT_EQ(g.Charges(), 0);
    // Taken another way while lit (as a tap accepted the frame before the press would be).
    red3->Ismoved = true;
    g.Play("wait 0.1\n");
    EXPECT_FALSE(red3->ChopperWork);
    EXPECT_FALSE(QueueHandling::instance->HelicopterMode);
    EXPECT_EQ(g.Charges(), 1);
}

// The sealed lot: once its three blue cars wait in the queue no tap moves a car, but the
// helicopter can lift a red one onto the red truck.
struct HopeCase {
    const char* what;
    int charges;
    const char* ads;
    bool ended;
};

TEST(SoftlockWatchHelicopter, ALotTheHelicopterCanStillSaveIsNotEnded) {
    const HopeCase cases[] = {
        {"a charge saved", 1, kAdsNoFill, false},
        {"no charge, an ad ready to grant one", 0, kAdsFill, false},
        {"no charge and no ad", 0, kAdsNoFill, true},
    };
    for (const HopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Game g((kSource / "tests/tools/SealedLot.json").string(), c.ads, c.charges);
        json s = g.Play("settle 5\ntap Blue_1\nsettle\ntap Blue_2\nsettle\ntap Blue_3\nsettle\nwait 5\n");
        EXPECT_EQ(Has(s["panels"], "LevelFailed"), c.ended) << s["panels"];
        if (c.ended) continue;
        // And the lift does save it: with the charge (or the ad's), a red is lifted.
        if (c.charges == 0) s = g.Play("tap HelicopterBtn\nwait 3.5\n");
        ASSERT_EQ(g.Charges(), 1);
        s = g.Play("tap HelicopterBtn\ntap Red_1\nsettle 15\n");
        EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 1);
        EXPECT_FALSE(Has(s["panels"], "LevelFailed"));
    }
}

// The hope is looked at again when it goes: the charge spent on a lift with nothing left
// to save the lot ends it then.
TEST(SoftlockWatchHelicopter, ALotIsEndedOnceTheLastHopeIsSpent) {
    Game g((kSource / "tests/tools/SealedLot.json").string(), kAdsNoFill, 1);
    g.Play("settle 5\ntap Blue_1\nsettle\ntap Blue_2\nsettle\ntap Blue_3\nsettle\n");
    json s = g.Play("tap HelicopterBtn\ntap Red_1\nsettle 15\nwait 5\n");
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 1);
    EXPECT_EQ(g.Charges(), 0);
    EXPECT_TRUE(Has(s["panels"], "LevelFailed")) << s["panels"];
}

}  // namespace

}  // namespace helicopter_lock_test
