// Levels played through the headless driver, as a player would: taps on cars by name,
// the game's own frame loop in between, and its state read from the driver's snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/headless/Driver.h"
#include "engine/Audio.h"
#include "engine/Effects.h"
#include "engine/Physics.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/Unit.h"

namespace scenario_test {

namespace {

using nlohmann::json;

class Scenario {
public:
    explicit Scenario(int level) {
        driver::DriverOptions o;
        o.headless = true;
        o.level = level;
        o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;  // the scenarios are written for the classic lots
        std::string error;
        session_ = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!session_) throw std::runtime_error(error);
    }
    driver::Session& session() { return *session_; }

    // Runs a script; returns every dump it made, and a last snapshot of the end.
    std::vector<json> Play(const std::string& script) {
        driver::Script s = driver::ParseScript(script);
        EXPECT_TRUE(s.errors.empty()) << s.Describe("scenario");
        std::vector<json> dumps;
        for (const auto& c : s.commands) {
            if (c.kind == driver::CommandKind::Dump) {
                dumps.push_back(session_->Snapshot());
                continue;
            }
            std::string e = session_->Execute(c, nullptr);
            EXPECT_TRUE(e.empty()) << "line " << c.line << ": " << e;
        }
        dumps.push_back(session_->Snapshot());
        return dumps;
    }

private:
    std::unique_ptr<driver::Session> session_;
};

bool Has(const json& list, const json& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

std::string TapEach(const std::vector<std::string>& cars, const std::string& between = "settle") {
    std::string s;
    for (const auto& c : cars) s += "tap " + c + "\n" + between + "\n";
    return s;
}

const json* CarIn(const json& snap, const std::string& name) {
    for (const auto& c : snap["cars"])
        if (c["name"] == name) return &c;
    return nullptr;
}

TEST(Scenario, TapToTheTruck) {
    Scenario sc(4);
    auto d = sc.Play("settle 5\ntap Car_03\nwait 0.05\ndump\nsettle\n");
    const json& early = d[0];
    ASSERT_NE(CarIn(early, "Car_03"), nullptr);
    EXPECT_EQ((*CarIn(early, "Car_03"))["Debuging"], "Matched");
    EXPECT_EQ((*CarIn(early, "Car_03"))["isMatched"], true);
    // The place on the truck is taken as soon as the path is known.
    EXPECT_EQ(early["mainTruck"]["SmallCarCounter"], 1);
    EXPECT_FALSE(Has(early["AllCars"], "Car_03"));

    const json& end = d[1];
    EXPECT_EQ(CarIn(end, "Car_03"), nullptr);  // boarded and gone
    EXPECT_EQ(end["mainTruck"]["name"], "Truck_01");
    EXPECT_EQ(end["mainTruck"]["smallCarsShown"], 1);
    EXPECT_EQ(end["MatchedChecked"], 1);
    EXPECT_TRUE(end["WaitingCars"].empty());
    EXPECT_TRUE(Has(end["sounds"], 1));
}

TEST(Scenario, TapToTheQueue) {
    Scenario sc(4);
    auto d = sc.Play("settle 5\ntap Car_02\nsettle\n");
    const json& s = d.back();
    EXPECT_EQ(s["WaitingCars"], json::array({"Car_02"}));
    EXPECT_EQ(s["queueSpots"][0]["state"], "Filled");
    EXPECT_EQ(s["queueSpots"][0]["bookedCar"], "Car_02");
    EXPECT_EQ(s["AvalibleSpot"], "QueueSpot_2");
    const json* car = CarIn(s, "Car_02");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ((*car)["Debuging"], "Not Matched but Less than 3");
    // Parked on spot 1 (at -4, 5), a little up the row.
    EXPECT_NEAR((*car)["position"][0].get<double>(), -4.0, 1e-4);
    EXPECT_NEAR((*car)["position"][2].get<double>(), 5.3, 1e-4);
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0);
    EXPECT_TRUE(s["panels"].empty());
    // The booked spot now blocks the grid for the next car.
    eng::GameObject* spot = sc.session().engine().Find("QueueSpot_1");
    EXPECT_EQ(spot->layer, eng::LayerMask::NameToLayer("Unwalkable"));
}

TEST(Scenario, WrongMoveLeavesTheCarAndPlaysTheEffect) {
    Scenario sc(4);
    sc.Play("settle 5\ntap Car_06\nwait 0.1\n");
    eng::Engine& e = sc.session().engine();
    eng::GameObject* car = e.Find("Car_06");
    ASSERT_NE(car, nullptr);
    Unit* u = car->GetComponent<Unit>();
    // Boxed in by its neighbours: nothing was booked and the car can be tapped again.
    EXPECT_FALSE(u->Ismoved);
    EXPECT_EQ(car->layer, eng::LayerMask::NameToLayer("Unwalkable"));
    EXPECT_FLOAT_EQ(car->transform.position().z, -12.0f);
    auto* wrong = e.FindObjectOfType<RandomWrongParti>();
    bool playing = false;
    for (auto* p : wrong->AllParti) playing = playing || p->isPlaying();
    EXPECT_TRUE(playing);
    json s = sc.session().Snapshot();
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0);
    EXPECT_TRUE(s["WaitingCars"].empty());
    EXPECT_TRUE(Has(s["AllCars"], "Car_06"));

    // Once the car in front of it has gone, the same car finds its way to the queue.
    auto d = sc.Play("settle 3\ntap Car_02\nsettle\ntap Car_06\nsettle\n");
    EXPECT_EQ(d.back()["WaitingCars"], json::array({"Car_02", "Car_06"}));
}

TEST(Scenario, TruckChangeSendsWaitingCarsOfTheNewColour) {
    Scenario sc(4);
    // Two blue cars wait while the red truck is loaded with its three.
    auto d = sc.Play("settle 5\n" + TapEach({"Car_01", "Car_02"}) + "dump\n" + TapEach({"Car_03", "Car_05", "Car_10"}));
    const json& before = d[0];
    EXPECT_EQ(before["WaitingCars"], json::array({"Car_01", "Car_02"}));
    const json& after = d.back();
    EXPECT_EQ(after["PointsEarned"], 1);
    EXPECT_EQ(after["mainTruck"]["name"], "Truck_02");
    EXPECT_EQ(after["mainTruck"]["color"], "Blue");
    EXPECT_EQ(after["mainTruck"]["SmallCarCounter"], 2);
    EXPECT_EQ(after["mainTruck"]["smallCarsShown"], 2);
    EXPECT_EQ(after["MatchedChecked"], 2);
    EXPECT_TRUE(after["WaitingCars"].empty());
    for (const auto& spot : after["queueSpots"]) EXPECT_EQ(spot["state"], "Available");
    EXPECT_EQ(CarIn(after, "Car_01"), nullptr);
    // The truck that left was driven off and switched off.
    EXPECT_EQ(after["trucks"][0]["active"], false);

    // The third blue car fills the truck from the lot.
    auto e = sc.Play("tap Car_07\nsettle\n");
    EXPECT_EQ(e.back()["PointsEarned"], 2);
    EXPECT_EQ(e.back()["mainTruck"]["color"], "Green");
}

TEST(Scenario, QueueAloneFillsTheNewTruckAndStartsTheNextChange) {
    Scenario sc(4);
    auto d = sc.Play("settle 5\n" + TapEach({"Car_01", "Car_02", "Car_07"}) + TapEach({"Car_03", "Car_05", "Car_10"}));
    const json& s = d.back();
    // Red filled from the lot, blue filled from the queue, and on to green.
    EXPECT_EQ(s["PointsEarned"], 2);
    EXPECT_EQ(s["mainTruck"]["color"], "Green");
    EXPECT_TRUE(s["WaitingCars"].empty());
    EXPECT_EQ(s["MatchedChecked"], 0);
}

struct WinCase {
    int level;
    std::vector<std::string> order;
};

void PrintTo(const WinCase& c, std::ostream* os) { *os << "level " << c.level << ", " << c.order.size() << " taps"; }

class ScenarioWin : public ::testing::TestWithParam<WinCase> {};

TEST_P(ScenarioWin, RightOrderWins) {
    const WinCase& c = GetParam();
    Scenario sc(c.level);
    // The first-time popups of levels 3 (VIP trucks) and 5 (the next feature) are closed first.
    std::string close = c.level == 5 ? "press UnlockPopUp_1Close\n" : c.level == 3 ? "press VipPopUpClose\n" : "";
    auto d = sc.Play("settle 5\n" + close + TapEach(c.order) + "settle\n");
    const json& s = d.back();
    EXPECT_TRUE(Has(s["panels"], "LevelComplete")) << s["panels"];
    EXPECT_FALSE(Has(s["panels"], "LevelFailed"));
    EXPECT_EQ(s["timeScale"], 0.0);  // paused 1.5 s after the panel
    EXPECT_EQ(s["PointsEarned"], s["TotalPointsToComplete"]);
    EXPECT_TRUE(s["AllCars"].empty());
    EXPECT_EQ(s["CheckForPopUp"], true);
    EXPECT_EQ(s["prefs"]["TotalLevelPlayer"], c.level);  // the next level's index
    bool won = false, paused = false;
    for (const auto& snap : d)
        for (const auto& l : snap["log"]) {
            won = won || l["text"] == "Win";
            paused = paused || l["text"] == "Pausing Game";
        }
    EXPECT_TRUE(won);
    EXPECT_TRUE(paused);
    bool sound3 = false, event = false;
    for (const auto& snap : d) {
        sound3 = sound3 || Has(snap["sounds"], 3);
        event = event || Has(snap["analytics"], "Level_Complete_" + std::to_string(c.level));
    }
    EXPECT_TRUE(sound3);
    EXPECT_TRUE(event);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ScenarioWin,
    ::testing::Values(
        // The tutorial: the order its hand points in.
        WinCase{1, {"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06", "Car_07", "Car_08", "Car_09"}},
        WinCase{2, {"Car_11", "Car_07", "Car_15", "Car_09", "Car_14", "Car_03", "Car_10", "Car_06", "Car_12", "Car_13",
                    "Car_01", "Car_04", "Car_05", "Car_08", "Car_02"}},
        WinCase{3, {"Car_01", "Car_06", "Car_11", "Car_02", "Car_05", "Car_12", "Car_08", "Car_03", "Car_10", "Car_09",
                    "Car_07", "Car_04"}},
        WinCase{4, {"Car_03", "Car_05", "Car_10", "Car_07", "Car_02", "Car_01", "Car_08", "Car_11", "Car_06", "Car_12",
                    "Car_09", "Car_04"}},
        WinCase{5, {"Car_01", "Car_13", "Car_14", "Car_09", "Car_15", "Car_18", "Car_17", "Car_02", "Car_10", "Car_03",
                    "Car_11", "Car_19", "Car_12", "Car_04", "Car_20", "Car_21", "Car_05", "Car_06", "Car_22", "Car_07",
                    "Car_23", "Car_24", "Car_08", "Car_16"}}),
    [](const ::testing::TestParamInfo<WinCase>& info) { return "Level" + std::to_string(info.param.level); });

// The VIP truck of level 3 takes its VIP car in the VIP place.
TEST(Scenario, VipCarBoardsTheVipTruck) {
    Scenario sc(3);
    auto d = sc.Play("settle 5\npress VipPopUpClose\n" + TapEach({"Car_01", "Car_06", "Car_11", "Car_02"}));
    const json& s = d.back();
    EXPECT_EQ(s["mainTruck"]["name"], "Truck_02");
    EXPECT_EQ(s["mainTruck"]["VipCarReceived"], 1);
    EXPECT_EQ(s["mainTruck"]["NormalCarReceived"], 0);
    EXPECT_EQ(s["mainTruck"]["TotalVipCar"], 1);
    eng::GameObject* truck = sc.session().engine().Find("Truck_02");
    EXPECT_TRUE(truck->FindChild("Body/VipSmallCar_1")->activeSelf());
    EXPECT_FALSE(truck->FindChild("Body/SmallCar_1")->activeSelf());
}

// Level 2 played badly: five cars that fit no truck fill the queue, and 0.7 s after the
// fifth has parked (0.2 s, 0.1 s and 0.4 s of checks) the failure panel stops the game.
TEST(Scenario, QueueFullAtRestFails) {
    Scenario sc(2);
    driver::Session& s = sc.session();
    sc.Play("settle 5\n" + TapEach({"Car_01", "Car_02", "Car_03", "Car_04"}, "wait 0.3") + "settle\ntap Car_05\n");
    eng::Engine& e = s.engine();
    auto parkedSounds = [&] {
        int n = 0;
        for (const auto& p : e.audio().played) n += p.source == "Sound_01";
        return n;
    };
    double parkedAt = -1, failedAt = -1;
    for (int i = 0; i < 300 && failedAt < 0; ++i) {
        s.Step();
        if (parkedAt < 0 && parkedSounds() == 5) parkedAt = e.time().time;
        eng::GameObject* panel = e.FindIncludingInactive("LevelFailed");
        if (panel->activeInHierarchy()) failedAt = e.time().time;
    }
    ASSERT_GE(parkedAt, 0);
    ASSERT_GE(failedAt, 0) << "no failure";
    EXPECT_NEAR(failedAt - parkedAt, 0.7, 2.5 / 60.0);
    json snap = s.Snapshot();
    EXPECT_EQ(snap["timeScale"], 0.0);
    EXPECT_TRUE(Has(snap["panels"], "KeepPlaying"));
    EXPECT_EQ(snap["CheckForPopUp"], true);
    EXPECT_EQ(snap["WaitingCars"].size(), 5u);
    bool over = false, sound2 = false;
    for (const auto& l : e.log().Lines()) over = over || l.text == "GameOver";
    for (const auto& p : e.audio().played) sound2 = sound2 || p.source == "Sound_02";
    EXPECT_TRUE(over);
    EXPECT_TRUE(sound2);
    // Paused: nothing moves any more, however long it is left.
    double t = e.time().time;
    sc.Play("wait 3\n");
    EXPECT_EQ(e.time().time, t);
}

// The fifth car parks while the trucks move on: the check of a truck change finds that
// nothing waiting fits the new truck or the one behind it, and the level is lost.
TEST(Scenario, QueueFullDuringTruckChangeFails) {
    Scenario sc(2);
    driver::Session& s = sc.session();
    sc.Play("settle 5\n" + TapEach({"Car_11", "Car_01", "Car_02", "Car_07", "Car_04", "Car_05"}) +
            "tap Car_09\nwait 0.3\ntap Car_08\n");
    eng::Engine& e = s.engine();
    ASSERT_NE(QueueHandling::instance, nullptr);
    bool parkedWhileMoving = false;
    int parked = 0;
    for (int i = 0; i < 600; ++i) {
        s.Step();
        int n = 0;
        for (const auto& p : e.audio().played) n += p.source == "Sound_01";
        if (n > parked && QueueHandling::instance->WaitingCars().size() == 5 && QueueHandling::instance->isTruckMoving())
            parkedWhileMoving = true;
        parked = n;
        if (e.time().timeScale == 0.0) break;
    }
    EXPECT_TRUE(parkedWhileMoving);
    json snap = s.Snapshot();
    EXPECT_TRUE(Has(snap["panels"], "LevelFailed")) << snap["panels"];
    EXPECT_EQ(snap["timeScale"], 0.0);
    EXPECT_EQ(snap["PointsEarned"], 1);
    EXPECT_EQ(snap["mainTruck"]["color"], "Blue");
    EXPECT_EQ(snap["upcomingTruck"]["color"], "Green");
    EXPECT_EQ(snap["BackingUpWaitingCars"].size(), 5u);
}

}  // namespace

}  // namespace scenario_test
