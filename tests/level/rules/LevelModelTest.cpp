// The rules model against the game itself: random settled play on the shipped levels,
// each tap given to the headless game and, when the car got out of the lot, to the
// model; where a level unlocks them, presses of the extra-spots button and lifts by the
// helicopter as well. After every action both must agree on the trucks, the queue, the
// lot and the outcome, and on which cars the helicopter may lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/headless/Driver.h"
#include "scenes/GameView.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "level/LevelTemplate.h"
#include "level/rules/FromLevel.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "level/rules/LevelModel.h"
#include "tests/driver/DriverTestUtil.h"
#include "tools/Solver.h"

namespace level_model_test {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

level::LevelDef Classic(int n) {
    auto r = level::ParseLevel(drivertest::ClassicLevel(n), "Level");
    if (!r.level) throw std::runtime_error(r.Describe("Level"));
    return *r.level;
}

bool Has(const json& list, const std::string& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Compares what both say about the level; returns the first difference, or "".
std::string Differ(const rules::LevelModel& m, const level::LevelDef& def, const std::vector<int>& lane,
                   const std::vector<std::string>& names, const json& s) {
    auto say = [](const std::string& what, const json& engine, const json& model) {
        return what + ": game " + engine.dump() + ", model " + model.dump();
    };
    const bool won = Has(s["panels"], "LevelComplete");
    const bool lost = Has(s["panels"], "LevelFailed");
    const json status = won ? "won" : lost ? "lost" : "playing";
    const json mstatus = m.status() == rules::LevelStatus::Won ? "won" : m.status() == rules::LevelStatus::Lost ? "lost" : "playing";
    if (status != mstatus) return say("outcome", status, mstatus);
    if (s["PointsEarned"] != m.pointsEarned()) return say("PointsEarned", s["PointsEarned"], m.pointsEarned());
    if (m.status() != rules::LevelStatus::Playing) return "";
    if (s["MatchedChecked"] != m.matched()) return say("MatchedChecked", s["MatchedChecked"], m.matched());
    json waiting = json::array();
    for (int w : m.waiting()) waiting.push_back(names[static_cast<std::size_t>(w)]);
    if (s["WaitingCars"] != waiting) return say("WaitingCars", s["WaitingCars"], waiting);
    if (const rules::TruckFill* t = m.mainTruck()) {
        const json& mt = s["mainTruck"];
        const std::string name = def.trucks[static_cast<std::size_t>(lane[static_cast<std::size_t>(m.mainTruckIndex())])].name;
        if (mt["name"] != name) return say("mainTruck", mt["name"], name);
        if (mt["SmallCarCounter"] != t->booked) return say("SmallCarCounter", mt["SmallCarCounter"], t->booked);
        if (t->vip && (mt["VipCarReceived"] != t->vipReceived || mt["NormalCarReceived"] != t->normalReceived))
            return say("VIP places", json::array({mt["VipCarReceived"], mt["NormalCarReceived"]}),
                       json::array({t->vipReceived, t->normalReceived}));
    }
    if (s["TotalSpacesForCarWaiting"] != m.queueCapacity())
        return say("TotalSpacesForCarWaiting", s["TotalSpacesForCarWaiting"], m.queueCapacity());
    if (const int next = m.NextSpot(); next >= 0 && s["AvalibleSpot"] != s["queueSpots"][static_cast<std::size_t>(next)]["name"])
        return say("AvalibleSpot", s["AvalibleSpot"], s["queueSpots"][static_cast<std::size_t>(next)]["name"]);
    for (std::size_t i = 0; i < m.spots().size(); ++i) {
        const json state = m.spots()[i].filled ? "Filled" : "Available";
        if (s["queueSpots"][i]["state"] != state) return say("queueSpots[" + std::to_string(i) + "]", s["queueSpots"][i]["state"], state);
    }
    return "";
}

// The game's cars at this moment, as only the game knows them: still hiding their colour,
// lit for the helicopter.
struct GameCars {
    std::vector<std::string> hidden, lit;
};
GameCars Look(driver::Session& session) {
    eng::EngineScope scope(session.engine());
    GameCars out;
    for (Unit* u : session.engine().FindObjectsOfType<Unit>(true)) {
        if (!u->gameObject()->activeInHierarchy()) continue;
        if (u->isRandomCar) out.hidden.push_back(u->name());
        if (u->ChopperWork) out.lit.push_back(u->name());
    }
    std::sort(out.lit.begin(), out.lit.end());
    return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

struct Case {
    int level;
    int seeds;
    const char* content;  // the classic lots, or null for the shipped level
};

// Short in CI; TRUCKLOAD_MODEL_SEEDS=300 plays that many games per level.
int SeedsFor(int ciSeeds) {
    const char* env = std::getenv("TRUCKLOAD_MODEL_SEEDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : ciSeeds;
}

struct Played {
    int finished = 0, agreed = 0, opened = 0, lifted = 0;
};

// Random settled play of one level through the game and the model side by side. Where the
// level unlocks them, the player also presses the extra-spots button and uses the
// helicopter (press, then tap a lit car) now and then, each action resolved to rest.
void PlayAlongside(const Case& c, Played& played) {
    const level::LevelDef def = c.content ? Classic(c.level) : [&] {
        auto r = level::ParseLevel(drivertest::ShippedLevel(c.level), "Level");
        if (!r.level) throw std::runtime_error(r.Describe("Level"));
        return *r.level;
    }();
    const std::vector<int> lane = rules::LaneOrder(def);
    const std::vector<std::string> names = tools::CarNames(def);
    const bool extraUnlocked = rules::ExtraSpotsUnlocked(c.level - 1);
    const bool heliUnlocked = rules::HelicopterUnlocked(c.level - 1);
    const int seeds = SeedsFor(c.seeds);
    for (int seed = 1; seed <= seeds; ++seed) {
        const std::string where = "level " + std::to_string(c.level) + " seed " + std::to_string(seed);
        driver::DriverOptions o;
        o.headless = true;
        o.level = c.level;
        o.contentDir = c.content ? c.content : "";
        o.seed = static_cast<std::uint32_t>(seed);
        std::unique_ptr<eng::PrefStore> store = eng::MakeMemoryPrefStore();
        // Enough charges for every press: the game's default is one of each.
        store->SetInt(std::string(PrefKeys::TilesCount), 1000);
        store->SetInt(std::string(PrefKeys::HelicopterCount), 1000);
        std::string error;
        auto session = driver::Session::Open(o, std::move(store), &error);
        ASSERT_TRUE(session) << error;
        session->Settle(5);
        // First-time panels (a feature unlocked, an ability's tutorial, a variant of the
        // lot) stand over the lot at some levels: closed as a player closes them.
        const json first = session->Snapshot();
        const auto& once = scenes::FirstTimePopups();
        for (const auto& p : first["panels"]) {
            const std::string panel = p.get<std::string>();
            if (std::find(once.begin(), once.end(), panel) != once.end()) {
                ASSERT_EQ(session->Press(panel + "Close"), "") << where;
                session->Settle(5);
            }
        }
        session->Snapshot();
        rules::LevelModel model = rules::ModelOf(def);
        std::uint64_t rng = 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(seed + 100 * c.level);
        std::uint64_t abilityRng = rng ^ 0x5bd1e995u;
        auto draw = [](std::uint64_t& r, std::size_t n) {
            r = r * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::size_t>((r >> 33) % n);
        };
        for (int action = 0; action < 80 && model.status() == rules::LevelStatus::Playing; ++action) {
            std::string what;
            const std::size_t roll = extraUnlocked || heliUnlocked ? draw(abilityRng, 10) : 9;
            if (extraUnlocked && roll == 0) {
                what = "extra spots";
                ASSERT_EQ(session->Press("TileBtn"), "") << where;
                session->Settle();
                const bool before = model.extraSpotsOpen();
                model.OpenExtraSpots();
                played.opened += !before && model.extraSpotsOpen();
            } else if (heliUnlocked && roll <= 2) {
                what = "helicopter";
                ASSERT_EQ(session->Press("HelicopterBtn"), "") << where;
                const GameCars now = Look(*session);
                std::vector<std::string> liftable;
                for (std::size_t car = 0; car < names.size(); ++car)
                    if (model.CanLift(static_cast<int>(car)) && !Contains(now.hidden, names[car]))
                        liftable.push_back(names[car]);
                std::sort(liftable.begin(), liftable.end());
                ASSERT_EQ(json(now.lit), json(liftable)) << where << ", action " << action + 1 << ": lit by the game, "
                                                         << "liftable in the model";
                if (!now.lit.empty()) {
                    const std::string name = now.lit[draw(abilityRng, now.lit.size())];
                    what += " on " + name;
                    ASSERT_EQ(session->Tap(name), "") << name;
                    session->Settle();
                    const json s = session->Snapshot();
                    // A finger on a car under the buttons reaches the buttons instead: the
                    // game stays in its pick and this game ends here.
                    if (Has(s["AllCars"], name)) break;
                    const auto it = std::find(names.begin(), names.end(), name);
                    ASSERT_EQ(model.Lift(static_cast<int>(it - names.begin())), rules::TapOutcome::ToTruck) << where << name;
                    ++played.lifted;
                } else {
                    session->Settle();
                }
            } else {
                std::vector<int> lot = model.CarsInLot();
                if (lot.empty()) break;
                const int car = lot[draw(rng, lot.size())];
                const std::string& name = names[static_cast<std::size_t>(car)];
                what = "tap on " + name;
                const bool hidden = Contains(Look(*session).hidden, name);
                ASSERT_EQ(session->Tap(name), "") << name;
                session->Settle();
                const json s = session->Snapshot();
                // Boxed in, or still hiding its colour: the game left it in the lot, and so
                // does the model.
                const bool left = !hidden && !Has(s["AllCars"], name);
                if (left) {
                    rules::TapOutcome out = model.Tap(car);
                    ASSERT_NE(out, rules::TapOutcome::Refused) << where << " " << name;
                }
            }
            const json s = session->Snapshot();
            std::string d = Differ(model, def, lane, names, s);
            // The lot: the cars the game lists in it, and those still hiding their colour.
            if (d.empty() && model.status() == rules::LevelStatus::Playing) {
                std::vector<std::string> gameLot = Look(*session).hidden, modelLot;
                for (const auto& n : s["AllCars"]) gameLot.push_back(n.get<std::string>());
                for (int car : model.CarsInLot()) modelLot.push_back(names[static_cast<std::size_t>(car)]);
                std::sort(gameLot.begin(), gameLot.end());
                std::sort(modelLot.begin(), modelLot.end());
                if (gameLot != modelLot) d = "lot: game " + json(gameLot).dump() + ", model " + json(modelLot).dump();
            }
            ASSERT_EQ(d, "") << where << ", action " << action + 1 << ": " << what;
            ++played.agreed;
        }
        played.finished += model.status() != rules::LevelStatus::Playing;
    }
}

class ModelMatchesTheGame : public ::testing::TestWithParam<Case> {};

TEST_P(ModelMatchesTheGame, SettledRandomPlay) {
    const Case c = GetParam();
    Played played;
    ASSERT_NO_FATAL_FAILURE(PlayAlongside(c, played));
    const int seeds = SeedsFor(c.seeds);
    EXPECT_GT(played.finished, 0);
    EXPECT_GT(played.agreed, seeds * 3);
    if (rules::ExtraSpotsUnlocked(c.level - 1)) {
        EXPECT_GT(played.opened, 0) << "the extra spots were never opened";
    }
    if (rules::HelicopterUnlocked(c.level - 1)) {
        EXPECT_GT(played.lifted, 0) << "the helicopter never lifted a car";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ModelMatchesTheGame,
                         ::testing::Values(Case{1, 30, TRUCKLOAD_CLASSIC_CONTENT}, Case{2, 30, TRUCKLOAD_CLASSIC_CONTENT},
                                           Case{3, 30, TRUCKLOAD_CLASSIC_CONTENT}, Case{4, 30, TRUCKLOAD_CLASSIC_CONTENT},
                                           Case{5, 20, TRUCKLOAD_CLASSIC_CONTENT}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The levels where the abilities first stand, and later ones where they meet VIP trucks,
// mystery cars and booths.
INSTANTIATE_TEST_SUITE_P(Abilities, ModelMatchesTheGame,
                         ::testing::Values(Case{12, 8, nullptr}, Case{15, 6, nullptr}, Case{16, 8, nullptr},
                                           Case{19, 6, nullptr}, Case{21, 6, nullptr}, Case{45, 6, nullptr}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The winning orders of the scenario tests win in the model too, tap for tap.
TEST(LevelModel, WinningOrdersWin) {
    const std::vector<std::pair<int, std::vector<std::string>>> orders = {
        {1, {"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06", "Car_07", "Car_08", "Car_09"}},
        {3, {"Car_01", "Car_06", "Car_11", "Car_02", "Car_05", "Car_12", "Car_08", "Car_03", "Car_10", "Car_09", "Car_07",
             "Car_04"}},
        {5, {"Car_01", "Car_13", "Car_14", "Car_09", "Car_15", "Car_18", "Car_17", "Car_02", "Car_10", "Car_03", "Car_11",
             "Car_19", "Car_12", "Car_04", "Car_20", "Car_21", "Car_05", "Car_06", "Car_22", "Car_07", "Car_23", "Car_24",
             "Car_08", "Car_16"}}};
    for (const auto& [n, order] : orders) {
        const level::LevelDef def = Classic(n);
        rules::LevelModel m = rules::ModelOf(def);
        for (const std::string& name : order) {
            auto it = std::find_if(def.cars.begin(), def.cars.end(), [&](const auto& c) { return c.name == name; });
            ASSERT_NE(m.Tap(static_cast<int>(it - def.cars.begin())), rules::TapOutcome::Refused) << n << " " << name;
        }
        EXPECT_EQ(m.status(), rules::LevelStatus::Won) << "level " << n;
        EXPECT_EQ(m.pointsEarned(), m.totalPoints());
    }
}

}  // namespace

namespace {

// A booth's cars come into the model's lot one after another, each once the one before has
// left, and the example level with a booth and a mystery car is won in the model by the
// order that wins it in the game.
TEST(LevelModel, BoothCarsComeOutOneAfterAnother) {
    auto r = level::ParseLevel(
        drivertest::ReadFile(std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "content" / "examples" / "Variants.json"),
        "Variants.json");
    ASSERT_TRUE(r.level) << r.Describe("Variants.json");
    const level::LevelDef& def = *r.level;
    rules::LevelModel m = rules::ModelOf(def);
    const int lot = static_cast<int>(def.cars.size());
    auto index = [&](const std::string& name) {
        for (int i = 0; i < lot; ++i)
            if (def.cars[static_cast<std::size_t>(i)].name == name) return i;
        for (std::size_t i = 0; i < def.booths[0].cars.size(); ++i)
            if (def.booths[0].cars[i].name == name) return lot + static_cast<int>(i);
        return -1;
    };
    ASSERT_EQ(m.cars().size(), def.cars.size() + 3);
    EXPECT_TRUE(m.cars()[static_cast<std::size_t>(index("Booth_1"))].inLot);
    EXPECT_FALSE(m.cars()[static_cast<std::size_t>(index("Booth_2"))].inLot);
    EXPECT_EQ(m.Tap(index("Booth_2")), rules::TapOutcome::Refused) << "still inside the booth";

    for (const char* car : {"Front", "Booth_1", "Left", "Mystery", "Booth_2", "Blue_2", "Right", "Green_2", "Booth_3"}) {
        ASSERT_NE(m.Tap(index(car)), rules::TapOutcome::Refused) << car;
        if (std::string(car) == "Booth_1") {
            EXPECT_TRUE(m.cars()[static_cast<std::size_t>(index("Booth_2"))].inLot);
            EXPECT_FALSE(m.cars()[static_cast<std::size_t>(index("Booth_3"))].inLot);
        }
    }
    EXPECT_EQ(m.status(), rules::LevelStatus::Won);
}

}  // namespace

// In the game the helicopter lights only the cars it lists in the lot, and a mystery car
// joins that list when it is revealed: a hidden one is never lit, and a tap on it in the
// pick does nothing. The model's rule would lift it; the caller, who judges the reveal,
// leaves it out. Lifting the booth's car at the exit lets the next one out, in both.
TEST(LevelModel, TheHelicopterNeverPicksAHiddenMysteryCar) {
    const fs::path file = fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "examples" / "Variants.json";
    auto r = level::ParseLevel(drivertest::ReadFile(file), "Variants.json");
    ASSERT_TRUE(r.level) << r.Describe("Variants.json");
    const level::LevelDef& def = *r.level;
    const std::vector<std::string> names = tools::CarNames(def);
    auto index = [&](const std::string& n) { return static_cast<int>(std::find(names.begin(), names.end(), n) - names.begin()); };
    driver::DriverOptions o;
    o.headless = true;
    o.levelFile = file.string();
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    ASSERT_TRUE(session) << error;
    session->Settle();
    rules::LevelModel model = rules::ModelOf(def);
    ASSERT_TRUE(Contains(Look(*session).hidden, "Mystery"));
    EXPECT_TRUE(model.CanLift(index("Mystery"))) << "by the rules alone";

    {
        eng::EngineScope scope(session->engine());
        QueueHandling::instance->MakeChopperWork();
    }
    session->Step();
    EXPECT_EQ(Look(*session).lit, (std::vector<std::string>{"Booth_1", "Front"}));
    ASSERT_EQ(session->Tap("Mystery"), "");
    session->Settle();
    EXPECT_TRUE(Contains(Look(*session).hidden, "Mystery")) << "still there, still hidden";
    EXPECT_EQ(session->Snapshot()["isTruckMoving"], false) << "no flight started";

    ASSERT_EQ(session->Tap("Booth_1"), "");
    session->Settle();
    ASSERT_EQ(model.Lift(index("Booth_1")), rules::TapOutcome::ToTruck);
    const json s = session->Snapshot();
    EXPECT_EQ(Differ(model, def, rules::LaneOrder(def), names, s), "");
    EXPECT_TRUE(Has(s["AllCars"], "Booth_2")) << "the next car came out of the booth";
    EXPECT_TRUE(model.cars()[static_cast<std::size_t>(index("Booth_2"))].inLot);
}

// ---------------------------------------------------------------- the two abilities

namespace {

using rules::CarKind;
using rules::LevelModel;
using rules::LevelStatus;
using rules::TapOutcome;
using rules::TruckFill;

constexpr CarColor kRed = CarColor::Red, kBlue = CarColor::Blue, kGreen = CarColor::Green;
const std::vector<int> kRow = {1, 2, 3, 4, 5};
const std::vector<int> kExtra = {6, 7, 8};

TruckFill Plain(CarColor c) { return TruckFill{c, false, 0, 0, 0, 0, 0}; }
TruckFill Vip(CarColor c, int vipCars, int normalCars) { return TruckFill{c, true, vipCars, normalCars, 0, 0, 0}; }
std::vector<CarKind> Cars(std::initializer_list<CarColor> colours) {
    std::vector<CarKind> out;
    for (CarColor c : colours) out.push_back({c, false});
    return out;
}

TEST(LevelModelAbilities, ExtraSpotsRaiseTheCapacityOnceAndOnlyWhereTheLevelHasThem) {
    LevelModel m({Plain(kRed)}, Cars({kBlue, kBlue, kBlue, kBlue, kBlue, kGreen, kGreen, kGreen, kGreen}), kRow, {},
                 kExtra);
    EXPECT_FALSE(m.extraSpotsOpen());
    EXPECT_EQ(m.queueCapacity(), 5);
    EXPECT_EQ(m.rowSpots(), 5);
    ASSERT_TRUE(m.OpenExtraSpots());
    EXPECT_TRUE(m.extraSpotsOpen());
    EXPECT_EQ(m.queueCapacity(), 8);
    ASSERT_EQ(m.spots().size(), 8u);
    EXPECT_EQ(m.spots()[5].number, 6);

    const std::string opened = m.Key();
    EXPECT_FALSE(m.OpenExtraSpots()) << "once per level";
    EXPECT_EQ(m.Key(), opened);

    // Five cars of no use to the truck no longer end the level; eight do.
    for (int car = 0; car < 5; ++car) ASSERT_EQ(m.Tap(car), TapOutcome::ToQueue);
    EXPECT_EQ(m.status(), LevelStatus::Playing);
    for (int car = 5; car < 8; ++car) ASSERT_EQ(m.Tap(car), TapOutcome::ToQueue);
    EXPECT_EQ(m.status(), LevelStatus::Lost);
    EXPECT_EQ(m.Tap(8), TapOutcome::Refused);

    LevelModel none({Plain(kRed)}, Cars({kBlue}), kRow);
    EXPECT_FALSE(none.OpenExtraSpots()) << "a level without extra spots";
    EXPECT_EQ(none.queueCapacity(), 5);

    LevelModel lost({Plain(kRed)}, Cars({kBlue, kBlue, kBlue, kBlue, kBlue}), kRow, {}, kExtra);
    for (int car = 0; car < 5; ++car) lost.Tap(car);
    ASSERT_EQ(lost.status(), LevelStatus::Lost);
    EXPECT_FALSE(lost.OpenExtraSpots()) << "the level is over";
    EXPECT_EQ(lost.spots().size(), 5u);
}

TEST(LevelModelAbilities, OpenedOnAFullRowTheNextCarGoesToTheFirstExtraSpot) {
    // A row of four spots is full before the queue counts as full: the fifth car has
    // nowhere to go until the extra spots open.
    LevelModel m({Plain(kRed)}, Cars({kBlue, kBlue, kBlue, kBlue, kGreen}), {1, 2, 3, 4}, {}, {7, 6, 8});
    for (int car = 0; car < 4; ++car) ASSERT_EQ(m.Tap(car), TapOutcome::ToQueue);
    ASSERT_EQ(m.Tap(4), TapOutcome::Refused);
    ASSERT_TRUE(m.OpenExtraSpots());
    ASSERT_EQ(m.Tap(4), TapOutcome::ToQueue);
    EXPECT_TRUE(m.spots()[5].filled) << "spot number 6, the lowest of the extra ones";
    EXPECT_FALSE(m.spots()[4].filled);
}

TEST(LevelModelAbilities, ARowSpotStillNamedTakesTheNextCarBeforeLowerNumbers) {
    // Extra spots numbered below the row's free spot: the game keeps sending the next car
    // to the row spot it named, and only then picks by number again.
    LevelModel m({Plain(kRed)}, Cars({kBlue, kBlue, kBlue}), {5, 6}, {}, {1, 2});
    ASSERT_EQ(m.Tap(0), TapOutcome::ToQueue);  // spot 5
    ASSERT_TRUE(m.OpenExtraSpots());
    ASSERT_EQ(m.Tap(1), TapOutcome::ToQueue);
    EXPECT_TRUE(m.spots()[1].filled) << "spot 6, still named";
    ASSERT_EQ(m.Tap(2), TapOutcome::ToQueue);
    EXPECT_TRUE(m.spots()[2].filled) << "then spot 1, the lowest";
}

TEST(LevelModelAbilities, TheHelicopterLiftsWhatTheTruckHasAPlaceFor) {
    // Cars: 0 red, 1 red VIP, 2 red VIP, 3 blue, 4 red.
    std::vector<CarKind> cars = {{kRed, false}, {kRed, true}, {kRed, true}, {kBlue, false}, {kRed, false}};
    LevelModel m({Vip(kRed, 1, 2), Plain(kBlue)}, cars, kRow);
    EXPECT_TRUE(m.CanLift(1));
    EXPECT_FALSE(m.CanLift(3)) << "another colour";
    EXPECT_FALSE(m.CanLift(-1));
    EXPECT_FALSE(m.CanLift(99));

    ASSERT_EQ(m.Tap(1), TapOutcome::ToTruck);  // the VIP place is taken
    EXPECT_FALSE(m.CanLift(2)) << "VIP places full";
    const std::string before = m.Key();
    EXPECT_EQ(m.Lift(2), TapOutcome::Refused);
    EXPECT_EQ(m.Key(), before) << "a refused lift changes nothing";
    EXPECT_FALSE(m.CanLift(1)) << "gone already";

    ASSERT_TRUE(m.CanLift(0));
    ASSERT_EQ(m.Lift(0), TapOutcome::ToTruck);
    EXPECT_EQ(m.mainTruck()->normalReceived, 1);
    EXPECT_EQ(m.mainTruck()->booked, 2);
    EXPECT_EQ(m.matched(), 2);
    EXPECT_TRUE(m.cars()[0].gone);
    EXPECT_FALSE(m.cars()[0].inLot);

    // The third delivery sends the truck off and brings the blue one up; the car left
    // waiting in the queue goes aboard it.
    ASSERT_EQ(m.Tap(3), TapOutcome::ToQueue);
    ASSERT_EQ(m.Lift(4), TapOutcome::ToTruck);
    EXPECT_EQ(m.pointsEarned(), 1);
    EXPECT_EQ(m.mainTruckIndex(), 1);
    EXPECT_TRUE(m.waiting().empty());
    EXPECT_EQ(m.matched(), 1);
    EXPECT_EQ(m.mainTruck()->booked, 1);
}

TEST(LevelModelAbilities, ALiftThatWinsEndsTheLevel) {
    LevelModel m({Plain(kRed)}, Cars({kRed, kRed, kRed, kBlue}), kRow);
    ASSERT_EQ(m.Tap(0), TapOutcome::ToTruck);
    ASSERT_EQ(m.Tap(1), TapOutcome::ToTruck);
    ASSERT_EQ(m.Lift(2), TapOutcome::ToTruck);
    EXPECT_EQ(m.status(), LevelStatus::Won);
    EXPECT_FALSE(m.CanLift(3));
    EXPECT_EQ(m.Lift(3), TapOutcome::Refused);
}

TEST(LevelModelAbilities, LiftingTheCarABoothsNextCarWaitsBehindLetsItOut) {
    // Car 1 is the booth's first car, out at the exit; car 2 waits inside behind it.
    LevelModel m({Plain(kRed), Plain(kBlue)}, Cars({kBlue, kRed, kRed}), kRow, {-1, -1, 1});
    EXPECT_FALSE(m.CanLift(2)) << "still inside the booth";
    EXPECT_EQ(m.Lift(2), TapOutcome::Refused);
    ASSERT_EQ(m.Lift(1), TapOutcome::ToTruck);
    EXPECT_TRUE(m.cars()[2].inLot);
    EXPECT_TRUE(m.CanLift(2));
}

}  // namespace

}  // namespace level_model_test
