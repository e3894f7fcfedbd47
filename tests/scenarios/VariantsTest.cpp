// The variants of the lot played through the headless driver: mystery cars that show
// their colour once a side is free, booths that release their cars one at a time, and the
// tutorial level led by its hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "app/headless/Driver.h"
#include "engine/Effects.h"
#include "engine/Physics.h"
#include "gameplay/CurrentLevelManager.h"
#include "gameplay/RandomCarCheck.h"
#include "gameplay/RandomWrongParti.h"
#include "gameplay/TutorialController.h"
#include "gameplay/Unit.h"
#include "pathfinding/Grid.h"
#include "tests/driver/DriverTestUtil.h"

namespace variants_test {

namespace {

using nlohmann::json;

// A lot like the shipped ones: a lane of five stops, the queue row, the lot at the bottom.
json Lot(json trucks, json cars, json booths = json::array()) {
    json j = json::parse(drivertest::ShippedLevel(1));
    j["name"] = "Variants";
    j["tutorial"] = false;
    j["trucks"] = std::move(trucks);
    j["cars"] = std::move(cars);
    j["booths"] = std::move(booths);
    return j;
}

json Car(const char* name, const char* color, float x, float z, bool mystery = false) {
    json c = {{"name", name}, {"color", color}, {"position", {x, z}}};
    if (mystery) c["mystery"] = true;
    return c;
}

json RedThenBlue() {
    return json::parse(R"([{"name": "Truck_Red", "color": "Red", "stop": "Stop_Upcoming"},
                           {"name": "Truck_Blue", "color": "Blue", "stop": "Stop_3"}])");
}

class Game {
public:
    // A shipped level by number, or a level template written for the test.
    explicit Game(int level) { Open([&](driver::DriverOptions& o) { o.level = level; }); }
    explicit Game(const json& levelFile) {
        drivertest::WriteFile(dir_ / "level.json", levelFile.dump(2));
        Open([&](driver::DriverOptions& o) { o.levelFile = (dir_ / "level.json").string(); });
    }

    driver::Session& session() { return *session_; }
    eng::Engine& engine() { return session_->engine(); }

    // Runs script lines; returns the snapshot at their end.
    json Play(const std::string& script) { return drivertest::PlayScript(*session_, script, "variants"); }

    // Steps until `done` holds or `seconds` of frames have run; whether it held.
    template <class F>
    bool RunUntil(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            session_->Step();
        }
        return done();
    }

    Unit* UnitOf(const std::string& name) {
        eng::GameObject* g = engine().Find(name);
        return g ? g->GetComponent<Unit>() : nullptr;
    }

private:
    template <class F>
    void Open(F set) {
        driver::DriverOptions o;
        o.headless = true;
        set(o);
        std::string error;
        session_ = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!session_) throw std::runtime_error(error);
    }
    drivertest::ScratchDir dir_{"truckload-variants"};
    std::unique_ptr<driver::Session> session_;
};

const json* CarIn(const json& snap, const std::string& name) {
    for (const auto& c : snap["cars"])
        if (c["name"] == name) return &c;
    return nullptr;
}

bool Has(const json& list, const json& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

bool Logged(eng::Engine& e, const std::string& text) {
    for (const auto& l : e.log().Lines())
        if (l.text == text) return true;
    return false;
}

// ---- mystery cars ----

// A red mystery car closed in on its left, right and front; the red truck loads first.
json MysteryLot() {
    return Lot(RedThenBlue(), json::array({Car("Mystery", "Red", 0.5f, -12.0f, true), Car("Left", "Blue", -0.5f, -12.0f),
                                           Car("Right", "Blue", 1.5f, -12.0f), Car("Front", "Red", 0.5f, -10.0f),
                                           Car("Red_2", "Red", 5.5f, -12.0f), Car("Blue_3", "Blue", -5.5f, -12.0f)}));
}

struct SideCase {
    const char* freed;  // the neighbour tapped away
    const char* line;   // what the reveal logs
};

class MysteryReveal : public ::testing::TestWithParam<SideCase> {};

TEST_P(MysteryReveal, FreedSideRevealsTheCarWhichThenBoards) {
    const SideCase& c = GetParam();
    Game g(MysteryLot());
    json s = g.Play("settle 5\ntap Mystery\nwait 1\n");
    // Closed in on every probed side: hidden, not listed, and deaf to taps.
    const json* hidden = CarIn(s, "Mystery");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ((*hidden)["mystery"], true);
    EXPECT_EQ((*hidden)["Ismoved"], false);
    EXPECT_EQ((*hidden)["Debuging"], "");
    EXPECT_FALSE(Has(s["AllCars"], "Mystery"));
    EXPECT_NE(g.engine().Find("Mystery")->GetComponent<RandomCarCheck>(), nullptr);

    s = g.Play(std::string("tap ") + c.freed + "\nsettle\n");
    const json* shown = CarIn(s, "Mystery");
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->contains("mystery"));
    EXPECT_EQ(s["AllCars"].back(), "Mystery");
    EXPECT_EQ(std::count(s["AllCars"].begin(), s["AllCars"].end(), "Mystery"), 1);
    eng::Engine& e = g.engine();
    EXPECT_TRUE(Logged(e, c.line));
    EXPECT_TRUE(Logged(e, "Working"));
    // One reveal, by the first free side only.
    int sideLines = 0;
    for (const auto& l : e.log().Lines())
        sideLines += l.text == "Left free" || l.text == "Right free" || l.text == "Forward free";
    EXPECT_EQ(sideLines, 1);
    eng::GameObject* car = e.Find("Mystery");
    EXPECT_EQ(car->GetComponent<RandomCarCheck>(), nullptr) << "the checker removes itself";
    EXPECT_FALSE(car->FindChild("QuestionMark")->activeSelf());
    auto* paint = car->FindChild("Body")->GetComponent<eng::MeshRenderer>();
    EXPECT_EQ(paint->materials[2].name, "Paint_Mystery");  // the slot's name stays, its colour changes
    EXPECT_NEAR(paint->materials[2].color.r, 0.87f, 1e-6);
    EXPECT_EQ(car->transform.localScale(), glm::vec3(1.0f)) << "the pulse ends at full size";

    int before = s["mainTruck"]["SmallCarCounter"];
    s = g.Play("tap Mystery\nwait 0.05\ndump\n");
    EXPECT_EQ((*CarIn(s, "Mystery"))["Debuging"], "Matched");
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], before + 1);
    s = g.Play("settle\n");
    EXPECT_EQ(CarIn(s, "Mystery"), nullptr) << "boarded the red truck";
}

INSTANTIATE_TEST_SUITE_P(EachSide, MysteryReveal,
                         ::testing::Values(SideCase{"Left", "Left free"}, SideCase{"Right", "Right free"},
                                           SideCase{"Front", "Forward free"}),
                         [](const auto& info) { return std::string(info.param.freed); });

// A mystery car free from the start is revealed at the first check, half a second in.
TEST(Mystery, FreeFromTheStartRevealsAtTheFirstCheck) {
    json lot = MysteryLot();
    lot["cars"][5]["mystery"] = true;  // Blue_3 stands alone
    Game g(lot);
    eng::Engine& e = g.engine();
    ASSERT_TRUE(g.RunUntil([&] { return e.Find("Blue_3") != nullptr; }, 1.0));
    Unit* u = g.UnitOf("Blue_3");
    const double built = e.time().time;
    ASSERT_TRUE(g.RunUntil([&] { return !u->isRandomCar; }, 2.0));
    EXPECT_NEAR(e.time().time - built, 0.5, 2.5 / 60.0);
    EXPECT_TRUE(Logged(e, "Left free"));
}

// ---- booths ----

// A booth on the left edge facing right; its exit lies beside it, in its ray.
json BoothLot(float rayLength = 1.5f, bool blocker = false) {
    json cars = json::array({Car("Red_1", "Red", 5.5f, -10.0f), Car("Blue_1", "Blue", -0.5f, -10.0f),
                             Car("Blue_2", "Blue", 0.5f, -10.0f), Car("Blue_3", "Blue", 1.5f, -10.0f)});
    // Standing in the ray beyond the exit: the booth keeps its cars in while it is there.
    if (blocker) cars.push_back(Car("Blocker", "Blue", -2.5f, -12.0f));
    json booth = {{"name", "Booth"},   {"side", "right"},       {"position", {-6, -12}},
                  {"exit", {-4.5, -12}}, {"rayLength", rayLength}, {"cars", json::parse(R"([
                      {"name": "Booth_1", "color": "Red"}, {"name": "Booth_2", "color": "Red"},
                      {"name": "Booth_3", "color": "Blue"}])")}};
    return Lot(RedThenBlue(), cars, json::array({booth}));
}

TEST(Booth, ReleasesOneCarAtATimeWhileItsExitIsClear) {
    Game g(BoothLot());
    eng::Engine& e = g.engine();
    // The first car comes out as soon as the level stands: untappable and small on its way.
    ASSERT_TRUE(g.RunUntil([&] { return e.Find("Booth_1") != nullptr; }, 1.0));
    Unit* first = g.UnitOf("Booth_1");
    const double out = e.time().time;
    EXPECT_FALSE(first->enabled());
    json s = g.session().Snapshot();
    EXPECT_EQ(s["booths"][0]["counter"], "3") << "the counter drops when the car has arrived";
    EXPECT_EQ((*CarIn(s, "Booth_1"))["tappable"], false);
    EXPECT_EQ(s["AllCars"].back(), "Booth_1");
    ASSERT_TRUE(g.RunUntil([&] { return first->enabled(); }, 1.0));
    EXPECT_NEAR(e.time().time - out, 0.3, 2.5 / 60.0);

    s = g.Play("settle 5\nwait 2\n");
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 1) << "held while its car stands at the exit";
    EXPECT_EQ(s["booths"][0]["ScoreVisual"], 2);
    EXPECT_EQ(s["booths"][0]["counter"], "2");
    EXPECT_EQ(e.Find("Booth_2"), nullptr);
    const json* at = CarIn(s, "Booth_1");
    ASSERT_NE(at, nullptr);
    EXPECT_FALSE(at->contains("tappable"));
    EXPECT_NEAR((*at)["position"][0].get<double>(), -4.5, 1e-4);
    EXPECT_NEAR((*at)["position"][2].get<double>(), -12.0, 1e-4);
    EXPECT_NEAR(e.Find("Booth_1")->transform.localScale().x, 1.0f, 1e-6f);

    // Red_1 first, then the two booth cars: the second of them is the truck's third car.
    s = g.Play("tap Red_1\nsettle\ntap Booth_1\nsettle\n");
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 2);
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 2);
    ASSERT_NE(CarIn(s, "Booth_2"), nullptr);
    s = g.Play("tap Booth_2\nsettle\n");
    EXPECT_EQ(s["PointsEarned"], 1) << "the booth car filled the red truck";
    EXPECT_EQ(s["mainTruck"]["color"], "Blue");
    EXPECT_EQ(s["booths"][0]["counter"], "0");
    ASSERT_NE(CarIn(s, "Booth_3"), nullptr);

    // Empty: once its last car has gone, the booth rests for good.
    s = g.Play("tap Booth_3\nsettle\nwait 2\n");
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 3);
    EXPECT_EQ(s["booths"][0]["CheckRayCastNull"], true);
    EXPECT_EQ(s["booths"][0]["counter"], "0");
}

TEST(Booth, AnEmptyBoothShowsZeroAndReleasesNothing) {
    json lot = BoothLot();
    lot["booths"][0]["cars"] = json::array();
    lot["cars"].push_back(Car("Red_2", "Red", 6.5f, -10.0f));
    lot["cars"].push_back(Car("Red_3", "Red", 7.5f, -10.0f));
    Game g(lot);
    json s = g.Play("settle 5\n");
    EXPECT_EQ(s["booths"][0]["counter"], "0");
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 0);
    EXPECT_EQ(s["booths"][0]["CheckRayCastNull"], true);
    EXPECT_EQ(s["AllCars"].size(), 6u);
}

TEST(Booth, HoldsItsCarsWhileAnythingStandsInItsRay) {
    Game g(BoothLot(3.5f, true));
    json s = g.Play("settle 5\nwait 2\n");
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 0);
    EXPECT_EQ(s["booths"][0]["counter"], "3");
    EXPECT_EQ(g.engine().Find("Booth_1"), nullptr);
    s = g.Play("tap Blocker\nsettle\n");
    EXPECT_EQ(s["WaitingCars"], json::array({"Blocker"}));
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 1);
    EXPECT_NE(CarIn(s, "Booth_1"), nullptr);
}

// The example level of the docs: a mystery car, a booth, and a winning order through both
// (the mystery car revealed by its left neighbour, and the booth's last car the third green).
TEST(Variants, TheExampleLevelIsWon) {
    Game g(json::parse(drivertest::ReadFile(std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "content" / "examples" /
                                            "Variants.json")));
    std::string script = "settle 5\n";
    for (const char* car : {"Front", "Booth_1", "Left", "Mystery", "Booth_2", "Blue_2", "Right", "Green_2", "Booth_3"})
        script += std::string("tap ") + car + "\nsettle\n";
    json s = g.Play(script + "settle\n");
    EXPECT_TRUE(Has(s["panels"], "LevelComplete")) << s["panels"];
    EXPECT_EQ(s["PointsEarned"], 3);
    EXPECT_EQ(s["booths"][0]["TotalCarSpawned"], 3);
    EXPECT_TRUE(s["AllCars"].empty());
}

// Random taps on the example level: whatever the order, a car is listed in the lot at most
// once, a hidden car never moves, a booth never lets out more than it holds nor two cars at
// once, and its counter always says what is left inside.
TEST(Variants, RandomPlayKeepsTheBookings) {
    const json level = json::parse(
        drivertest::ReadFile(std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "content" / "examples" / "Variants.json"));
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Game g(level);
        std::mt19937 rng(seed);
        json s = g.Play("settle 5\n");
        int spawned = 0;
        for (int action = 0; action < 40 && !Has(s["panels"], "LevelComplete") && !Has(s["panels"], "LevelFailed"); ++action) {
            std::vector<std::string> cars;
            for (const auto& c : s["cars"]) cars.push_back(c["name"]);
            if (cars.empty()) break;
            const std::string& pick = cars[rng() % cars.size()];
            const char* waits[] = {"", "wait 0.1\n", "wait 0.4\n", "settle\n"};
            s = g.Play("tap " + pick + "\n" + waits[rng() % 4]);
            for (const auto& name : s["AllCars"])
                EXPECT_EQ(std::count(s["AllCars"].begin(), s["AllCars"].end(), name), 1) << name;
            for (const auto& c : s["cars"])
                if (c.contains("mystery")) {
                    EXPECT_EQ(c["Ismoved"], false) << c["name"];
                    EXPECT_FALSE(Has(s["AllCars"], c["name"])) << c["name"];
                }
            const json& b = s["booths"][0];
            EXPECT_GE(b["TotalCarSpawned"].get<int>(), spawned);
            spawned = b["TotalCarSpawned"];
            EXPECT_LE(spawned, 3);
            EXPECT_EQ(b["ScoreVisual"].get<int>(), 3 - spawned);
            EXPECT_EQ(b["counter"], std::to_string(3 - spawned));
            int comingOut = 0;
            for (const auto& c : s["cars"]) comingOut += c.contains("tappable");
            EXPECT_LE(comingOut, 1);
        }
    }
}

// ---- the tutorial ----

// The car the hand floats over, or "" when the hand is hidden.
std::string PointedCar(const json& s) {
    if (!s.contains("hand") || s["hand"].is_null() || !s["hand"]["shown"]) return "";
    const json& h = s["hand"]["position"];
    for (const auto& c : s["cars"])
        if (std::abs(c["position"][0].get<double>() - h[0].get<double>()) < 1e-3 &&
            std::abs(c["position"][2].get<double>() - h[2].get<double>()) < 1e-3)
            return c["name"];
    return "";
}

// Tapping whatever the hand points at, as soon as it points, wins the first level.
TEST(Tutorial, PlayedByItsHandWins) {
    Game g(1);
    json s = g.Play("settle 5\n");
    std::vector<std::string> order;
    for (int taps = 0; taps < 20; ++taps) {
        std::string car = PointedCar(s);
        ASSERT_FALSE(car.empty()) << "no hand after " << taps << " taps";
        ASSERT_NE(s["hand"]["position"][1].get<double>(), 0.0);
        order.push_back(car);
        s = g.Play("tap " + car + "\n");
        EXPECT_EQ(PointedCar(s), "") << "the tap hides the hand";
        bool next = g.RunUntil(
            [&] {
                s = g.session().Snapshot();
                return Has(s["panels"], "LevelComplete") || !PointedCar(s).empty();
            },
            10.0);
        ASSERT_TRUE(next);
        if (Has(s["panels"], "LevelComplete")) break;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06", "Car_07",
                                               "Car_08", "Car_09"}));
    s = g.Play("settle\n");
    EXPECT_EQ(s["PointsEarned"], 3);
    EXPECT_TRUE(s["AllCars"].empty());
    EXPECT_EQ(s["prefs"]["TotalLevelPlayer"], 1);
}

TEST(Tutorial, TapOnACarTheHandDoesNotPointAtIsIgnored) {
    Game g(1);
    json before = g.Play("settle 5\n");
    EXPECT_EQ(PointedCar(before), "Car_01");
    EXPECT_EQ((*CarIn(before, "Car_05"))["tappable"], false);
    EXPECT_FALSE(CarIn(before, "Car_01")->contains("tappable"));

    json s = g.Play("tap Car_05\nwait 0.5\n");
    const json* car = CarIn(s, "Car_05");
    EXPECT_EQ((*car)["Ismoved"], false);
    EXPECT_EQ((*car)["Debuging"], "");
    EXPECT_EQ((*car)["position"], (*CarIn(before, "Car_05"))["position"]);
    EXPECT_EQ(s["AllCars"], before["AllCars"]);
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0);
    EXPECT_TRUE(s["WaitingCars"].empty());
    EXPECT_TRUE(s["sounds"].empty());
    EXPECT_EQ(PointedCar(s), "Car_01") << "the hand stays where it was";

    s = g.Play("tap Car_01\nsettle\n");
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 1);
    EXPECT_EQ(PointedCar(s), "Car_02");
}

// Level 1 with the hand on Car_02, in the middle of the lot and closed in on every side.
// The level check refuses such a file (its order cannot be played), so the list is
// reordered in the running level instead.
void PointAtTheBoxedInCar(Game& g) {
    eng::EngineScope scope(g.engine());
    CurrentLevelManager* lot = CurrentLevelManager::instance;
    std::vector<eng::Ref<eng::GameObject>> cars = lot->AllCars();
    auto it = std::find_if(cars.begin(), cars.end(), [](const auto& r) { return r.get() && r.get()->name == "Car_02"; });
    ASSERT_NE(it, cars.end());
    std::rotate(cars.begin(), it, it + 1);
    for (const auto& r : cars) lot->RemoveCar(r.get()->name);
    for (const auto& r : cars) lot->AddCar(r.get());
    g.UnitOf("Car_01")->setEnabled(false);
    TutorialController::instance->IndicatorSwitch();
}

// The cars the hand is not pointing at still stand in the way: a pointed car closed in by
// them finds no path through them, shows the wrong move, and the hand points at it again.
TEST(Tutorial, HeldBackCarsStillBlockThePathsOfOthers) {
    Game g(1);
    g.Play("settle 5\n");
    PointAtTheBoxedInCar(g);
    json s = g.Play("wait 0.1\n");
    ASSERT_EQ(PointedCar(s), "Car_02");
    eng::Engine& e = g.engine();
    ASSERT_NE(Grid::instance, nullptr);
    for (const char* other : {"Car_01", "Car_05", "Car_06", "Car_07", "Car_09"}) {
        eng::GameObject* car = e.Find(other);
        EXPECT_TRUE(car->GetComponent<eng::BoxCollider>()->enabled()) << other;
        EXPECT_FALSE(Grid::instance->NodeFromWorldPoint(car->transform.position() + glm::vec3(0, 0, 0.5f))->walkable)
            << other << " no longer blocks its cells";
    }

    const glm::vec3 start = e.Find("Car_02")->transform.position();
    s = g.Play("tap Car_02\nwait 0.2\n");
    const json* car = CarIn(s, "Car_02");
    EXPECT_EQ((*car)["Ismoved"], false);
    EXPECT_EQ(e.Find("Car_02")->transform.position(), start) << "drove through the held-back cars";
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0);
    bool wrongMove = false;
    for (auto* p : e.FindObjectOfType<RandomWrongParti>()->AllParti) wrongMove = wrongMove || p->isPlaying();
    EXPECT_TRUE(wrongMove);
    EXPECT_EQ(PointedCar(s), "Car_02") << "the hand comes back after a wrong move";
}

// Held on a car that cannot get out, with every other car held back by the hand, the lot
// can never move again: the softlock watch ends the level with its retry.
TEST(Tutorial, AHandOnACarThatCannotGetOutEndsTheLevel) {
    Game g(1);
    g.Play("settle 5\n");
    PointAtTheBoxedInCar(g);
    json s = g.Play("tap Car_02\nsettle\nwait 3\n");
    EXPECT_TRUE(Has(s["panels"], "LevelFailed")) << s["panels"];
    EXPECT_TRUE(Logged(g.engine(), "No car can move"));
}

// A tutorial with a booth: the car the booth releases waits for the hand like the others.
TEST(Tutorial, ABoothsCarTakesNoTapUntilTheHandPointsAtIt) {
    json lot = BoothLot();
    lot["tutorial"] = true;
    Game g(lot);
    json s = g.Play("settle 5\n");
    ASSERT_EQ(PointedCar(s), "Red_1");
    ASSERT_NE(CarIn(s, "Booth_1"), nullptr);
    s = g.Play("tap Booth_1\nwait 0.5\n");
    EXPECT_EQ((*CarIn(s, "Booth_1"))["Ismoved"], false);
    EXPECT_EQ(s["mainTruck"]["SmallCarCounter"], 0);
    EXPECT_EQ(PointedCar(s), "Red_1");
    // Played by the hand, the booth's cars come in their turn and the level is won.
    std::vector<std::string> order;
    for (int taps = 0; taps < 12 && !Has(s["panels"], "LevelComplete"); ++taps) {
        const std::string car = PointedCar(s);
        ASSERT_FALSE(car.empty()) << "no hand after " << taps << " taps";
        order.push_back(car);
        s = g.Play("tap " + car + "\n");
        ASSERT_TRUE(g.RunUntil(
            [&] {
                s = g.session().Snapshot();
                return Has(s["panels"], "LevelComplete") || !PointedCar(s).empty();
            },
            10.0));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Red_1", "Blue_1", "Blue_2", "Blue_3", "Booth_1", "Booth_2", "Booth_3"}));
    EXPECT_TRUE(Has(s["panels"], "LevelComplete"));
}

}  // namespace

}  // namespace variants_test
