// The rules model against the game itself: random settled play on the shipped levels,
// each tap given to the headless game and, when the car got out of the lot, to the
// model; after every tap both must agree on the trucks, the queue and the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/headless/Driver.h"
#include "flow/LevelTemplate.h"
#include "gameplay/rules/FromLevel.h"
#include "gameplay/rules/LevelModel.h"
#include "tests/driver/DriverTestUtil.h"

namespace {

using nlohmann::json;

// Throws on a level that does not parse, since a function returning a value cannot use ASSERT;
// GoogleTest reports the exception as a failure of the calling test.
level::LevelDef Classic(int n) {
    auto r = level::ParseLevel(drivertest::ClassicLevel(n), "Level");
    if (!r.level) throw std::runtime_error(r.Describe("Level"));
    return *r.level;
}

bool Has(const json& list, const std::string& v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Compares what both say about the level; returns the first difference, or "".
std::string Differ(const rules::LevelModel& m, const level::LevelDef& def, const std::vector<int>& lane, const json& s) {
    auto say = [](const std::string& what, const json& engine, const json& model) {
        return what + ": game " + engine.dump() + ", model " + model.dump();
    };
    // The game's outcome is read from the panels on show. Neither panel means the game is still
    // going, and the complete panel is looked at first.
    const bool won = Has(s["panels"], "LevelComplete");
    const bool lost = Has(s["panels"], "LevelFailed");
    const json status = won ? "won" : lost ? "lost" : "playing";
    const json mstatus = m.status() == rules::LevelStatus::Won ? "won" : m.status() == rules::LevelStatus::Lost ? "lost" : "playing";
    if (status != mstatus) return say("outcome", status, mstatus);
    // Points are compared before the early return, so the last tap of a game has its score checked
    // as well. Queue, truck and spots are compared only while play goes on.
    if (s["PointsEarned"] != m.pointsEarned()) return say("PointsEarned", s["PointsEarned"], m.pointsEarned());
    if (m.status() != rules::LevelStatus::Playing) return "";
    if (s["MatchedChecked"] != m.matched()) return say("MatchedChecked", s["MatchedChecked"], m.matched());
    // The model keeps waiting cars as indices and the game reports names, so the indices are
    // translated through def.cars. Order counts in the comparison. Every index must lie within
    // def.cars; cars from a booth are numbered after them and have no entry there.
    json waiting = json::array();
    for (int w : m.waiting()) waiting.push_back(def.cars[static_cast<std::size_t>(w)].name);
    if (s["WaitingCars"] != waiting) return say("WaitingCars", s["WaitingCars"], waiting);
    // With no truck at the stop the pointer is null and the truck's values are skipped.
    if (const rules::TruckFill* t = m.mainTruck()) {
        const json& mt = s["mainTruck"];
        // Two lookups: mainTruckIndex() is a position in the lane, and lane turns that position
        // into an index in def.trucks. The name guards against equal counts on two different
        // trucks.
        const std::string name = def.trucks[static_cast<std::size_t>(lane[static_cast<std::size_t>(m.mainTruckIndex())])].name;
        if (mt["name"] != name) return say("mainTruck", mt["name"], name);
        if (mt["SmallCarCounter"] != t->booked) return say("SmallCarCounter", mt["SmallCarCounter"], t->booked);
        // The split between VIP and ordinary places is compared only for a truck that has VIP
        // places.
        if (t->vip && (mt["VipCarReceived"] != t->vipReceived || mt["NormalCarReceived"] != t->normalReceived))
            return say("VIP places", json::array({mt["VipCarReceived"], mt["NormalCarReceived"]}),
                       json::array({t->vipReceived, t->normalReceived}));
    }
    for (std::size_t i = 0; i < m.spots().size(); ++i) {
        const json state = m.spots()[i].filled ? "Filled" : "Available";
        if (s["queueSpots"][i]["state"] != state) return say("queueSpots[" + std::to_string(i) + "]", s["queueSpots"][i]["state"], state);
    }
    return "";
}

struct Case {
    int level;
    int seeds;
};

class ModelMatchesTheGame : public ::testing::TestWithParam<Case> {};

// The model is told only of taps that got a car out, since whether a way out exists is the game's
// answer. Both sides start from the same level, and a difference stops the test at the first tap
// that shows it, with level, seed and tap in the message.
TEST_P(ModelMatchesTheGame, SettledRandomPlay) {
    const Case c = GetParam();
    const level::LevelDef def = Classic(c.level);
    const std::vector<int> lane = rules::LaneOrder(def);
    int finished = 0, agreedTaps = 0;
    // Short in CI; TRUCKLOAD_MODEL_SEEDS=300 plays that many games per level.
    const char* env = std::getenv("TRUCKLOAD_MODEL_SEEDS");
    // atoi gives 0 for text that is no number, so an unset, unreadable, zero or negative value
    // falls back to the case's own count.
    const int seeds = env && std::atoi(env) > 0 ? std::atoi(env) : c.seeds;
    for (int seed = 1; seed <= seeds; ++seed) {
        driver::DriverOptions o;
        o.headless = true;
        o.level = c.level;
        o.contentDir = drivertest::ClassicContentFor(c.level);
        o.seed = static_cast<std::uint32_t>(seed);
        std::string error;
        auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        ASSERT_TRUE(session) << error;
        session->Settle(5);
        session->Snapshot();
        rules::LevelModel model = rules::ModelOf(def);
        // Start value from seed and level together: seed 3 on level 2 uses 203, on level 1 it uses
        // 103, so the levels do not share one sequence of picks. Unsigned arithmetic wraps, so the
        // large product is well defined.
        std::uint64_t rng = 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(seed + 100 * c.level);
        for (int tap = 0; tap < 60 && model.status() == rules::LevelStatus::Playing; ++tap) {
            // Cars are drawn from the model's lot, which the comparison after the previous tap has
            // kept in step with the game.
            std::vector<int> lot = model.CarsInLot();
            if (lot.empty()) break;
            // A linear congruential step modulo 2^64. Its low bits repeat after short periods, so
            // the shift by 33 keeps only the top 31 for the choice.
            rng = rng * 6364136223846793005ull + 1442695040888963407ull;
            const int car = lot[static_cast<std::size_t>((rng >> 33) % lot.size())];
            const std::string& name = def.cars[static_cast<std::size_t>(car)].name;
            ASSERT_EQ(session->Tap(name), "") << name;
            // The game must come to rest before it is compared: it counts a match on arrival,
            // while the model has the whole tap done when Tap returns.
            session->Settle();
            json s = session->Snapshot();
            // Boxed in: the game left it in the lot, and so does the model.
            const bool left = !Has(s["AllCars"], name);
            if (left) {
                rules::TapOutcome out = model.Tap(car);
                ASSERT_NE(out, rules::TapOutcome::Refused) << "level " << c.level << " seed " << seed << " " << name;
            }
            // Also runs after a tap that left the car boxed in, where the model was not touched;
            // the game must then show no change either.
            std::string d = Differ(model, def, lane, s);
            ASSERT_EQ(d, "") << "level " << c.level << " seed " << seed << ", tap " << tap + 1 << " on " << name;
            // Counts taps on boxed-in cars too, as both sides agreed on those.
            ++agreedTaps;
        }
        finished += model.status() != rules::LevelStatus::Playing;
    }
    // These two keep the test from passing on nothing: at least one game must reach its end, and
    // the games must average more than three agreed taps, so 30 seeds need over 90.
    EXPECT_GT(finished, 0);
    EXPECT_GT(agreedTaps, seeds * 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, ModelMatchesTheGame,
                         ::testing::Values(Case{1, 30}, Case{2, 30}, Case{3, 30}, Case{4, 30}, Case{5, 20}),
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
            // Each name must exist in the level. A misspelt one would give the end iterator and so
            // the index def.cars.size(), which is no car of the lot.
            auto it = std::find_if(def.cars.begin(), def.cars.end(), [&](const auto& c) { return c.name == name; });
            ASSERT_NE(m.Tap(static_cast<int>(it - def.cars.begin())), rules::TapOutcome::Refused) << n << " " << name;
        }
        EXPECT_EQ(m.status(), rules::LevelStatus::Won) << "level " << n;
        // A win is expected to bring every point the level has, so an order that wins with points
        // missing fails here.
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
    // Follows the model's numbering: cars of the lot first, then those of the booth in their
    // order, so the booth's second car is lot + 1. Only the first booth is searched, and an
    // unknown name gives -1.
    auto index = [&](const std::string& name) {
        for (int i = 0; i < lot; ++i)
            if (def.cars[static_cast<std::size_t>(i)].name == name) return i;
        for (std::size_t i = 0; i < def.booths[0].cars.size(); ++i)
            if (def.booths[0].cars[i].name == name) return lot + static_cast<int>(i);
        return -1;
    };
    // The booth's three cars are part of the model from the start; inLot tells which of them can
    // be tapped.
    ASSERT_EQ(m.cars().size(), def.cars.size() + 3);
    EXPECT_TRUE(m.cars()[static_cast<std::size_t>(index("Booth_1"))].inLot);
    EXPECT_FALSE(m.cars()[static_cast<std::size_t>(index("Booth_2"))].inLot);
    EXPECT_EQ(m.Tap(index("Booth_2")), rules::TapOutcome::Refused) << "still inside the booth";

    // Booth cars must appear in this order, each after the one before it has been tapped, or the
    // tap is refused.
    for (const char* car : {"Front", "Booth_1", "Left", "Mystery", "Booth_2", "Blue_2", "Right", "Green_2", "Booth_3"}) {
        ASSERT_NE(m.Tap(index(car)), rules::TapOutcome::Refused) << car;
        // One departure lets out one car: Booth_2 comes into the lot while Booth_3 stays inside.
        if (std::string(car) == "Booth_1") {
            EXPECT_TRUE(m.cars()[static_cast<std::size_t>(index("Booth_2"))].inLot);
            EXPECT_FALSE(m.cars()[static_cast<std::size_t>(index("Booth_3"))].inLot);
        }
    }
    EXPECT_EQ(m.status(), rules::LevelStatus::Won);
}

}  // namespace
