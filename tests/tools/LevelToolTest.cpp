// The level tool: the solver's reachability against the game's own grid, its pruning
// against a search without it, softlocks found by the census and ended by the game, the
// checker's empty-stop rule, the generator's lot outlines and ordered lots, the bot against
// the real level scene, and the PNG plot.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "level/LevelTemplate.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/QueueSpotChecker.h"
#include "gameplay/SoftlockWatch.h"
#include "level/rules/FromLevel.h"
#include "pathfinding/Grid.h"
#include "scenes/LevelScene.h"
#include "tools/Bot.h"
#include "tools/Checks.h"
#include "tools/Generator.h"
#include "tools/LotMap.h"
#include "tools/Plot.h"
#include "tools/Solver.h"

namespace level_tool_test {

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRUCKLOAD_SOURCE_DIR;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

level::LevelDef Parse(const fs::path& p) {
    level::LevelParseResult r = level::ParseLevel(Read(p), p.string());
    EXPECT_TRUE(r.level) << r.Describe(p.string());
    return *r.level;
}

std::unique_ptr<driver::Session> Open(const fs::path& file) {
    driver::DriverOptions o;
    o.headless = true;
    o.levelFile = file.string();
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    EXPECT_TRUE(s) << error;
    return s;
}

bool HasPanel(const nlohmann::json& snap, const std::string& name) {
    for (const auto& p : snap["panels"])
        if (p == name) return true;
    return false;
}

}  // namespace

// The cells the tool thinks blocked are exactly those the game's grid finds blocked, on
// lots with a booth, a mystery car, queue spots in odd places and rows of turned cars.
TEST(LotMapTest, BlocksTheCellsTheGamesGridBlocks) {
    for (const fs::path& p : {kSource / "content/levels/Level_05.json", kSource / "content/examples/Variants.json",
                             kSource / "tests/tools/SealedLot.json", kSource / "content/levels/Level_64.json"}) {
        SCOPED_TRACE(p.string());
        const level::LevelDef def = Parse(p);
        auto session = Open(p);
        session->Settle();
        eng::EngineScope scope(session->engine());
        Grid* grid = Grid::instance;
        ASSERT_TRUE(grid && grid->grid);
        auto built = grid->Build();
        const tools::LotMap lot(def);
        ASSERT_EQ(lot.sizeX(), built->sizeX);
        ASSERT_EQ(lot.sizeY(), built->sizeY);
        std::vector<std::uint8_t> blocked;
        lot.Occupancy(rules::ModelOf(def), blocked);
        int differ = 0;
        for (int x = 0; x < lot.sizeX(); ++x)
            for (int y = 0; y < lot.sizeY(); ++y) {
                const bool gameBlocked = !built->At(x, y).walkable;
                const bool toolBlocked = blocked[static_cast<std::size_t>(x * lot.sizeY() + y)] != 0;
                if (gameBlocked != toolBlocked && ++differ < 5) ADD_FAILURE() << "cell " << x << ", " << y << ": game " << gameBlocked;
            }
        EXPECT_EQ(differ, 0);
    }
}

// The extra spots, once open and booked, block the cells the game's grid finds blocked,
// and a car sent to one drives to the node the game's grid hands out for it.
TEST(LotMapTest, ExtraSpotsAreJudgedLikeTheRow) {
    const fs::path p = kSource / "content/levels/Level_12.json";
    const level::LevelDef def = Parse(p);
    ASSERT_EQ(def.extraSpots.size(), 3u);
    auto session = Open(p);
    session->Settle();
    eng::EngineScope scope(session->engine());
    Grid* grid = Grid::instance;
    QueueHandling* queue = QueueHandling::instance;
    ASSERT_TRUE(grid && grid->grid && queue);
    // Opened as keep-playing opens them, then every spot booked as a parking car books it.
    queue->MakeOtherQueueSpotAvailable2();
    ASSERT_EQ(queue->AllQueueSpot.size(), 8u);
    for (eng::GameObject* spot : queue->AllQueueSpot) {
        auto* checker = spot->GetComponent<QueueSpotChecker>();
        checker->SpotState = CurrentState::Filled;
        spot->layer = checker->UnWalkable;
    }
    auto built = grid->Build();

    // The model with all eight spots taken: none of its cars goes to the first truck.
    rules::LevelModel m = rules::ModelOf(def);
    ASSERT_TRUE(m.OpenExtraSpots());
    const rules::TruckFill first = *m.mainTruck();
    for (int car = 0; car < static_cast<int>(m.cars().size()) && m.NextSpot() >= 0; ++car)
        if (m.cars()[static_cast<std::size_t>(car)].kind.color != first.color) m.Tap(car);
    ASSERT_EQ(m.NextSpot(), -1);

    const tools::LotMap lot(def);
    std::vector<std::uint8_t> blocked;
    lot.Occupancy(m, blocked);
    int differ = 0;
    for (int x = 0; x < lot.sizeX(); ++x)
        for (int y = 0; y < lot.sizeY(); ++y) {
            const bool gameBlocked = !built->At(x, y).walkable;
            // The cars sent to the queue have left the lot in the model, not in this game.
            bool carCell = false;
            for (int c = 0; c < lot.carCount(); ++c)
                for (int cell : lot.carCells(c)) carCell = carCell || cell == x * lot.sizeY() + y;
            if (carCell) continue;
            const bool toolBlocked = blocked[static_cast<std::size_t>(x * lot.sizeY() + y)] != 0;
            if (gameBlocked != toolBlocked && ++differ < 5) ADD_FAILURE() << "cell " << x << ", " << y << ": game " << gameBlocked;
        }
    EXPECT_EQ(differ, 0);
    for (std::size_t i = 0; i < queue->AllQueueSpot.size(); ++i) {
        const Node* node = grid->NodeFromWorldPoint(queue->AllQueueSpot[i]->transform.position());
        ASSERT_TRUE(node);
        EXPECT_EQ(lot.spotTarget(static_cast<int>(i)), node->gridX * lot.sizeY() + node->gridY) << "spot " << i;
    }
    EXPECT_EQ(m.rowSpots(), 5);
    EXPECT_FALSE(lot.spotCells()[static_cast<std::size_t>(m.rowSpots())].empty()) << "the first extra spot lies on the grid";
}

// Symmetry, dominance and the merging of states alike but for names never change the
// answer: small packed lots of every kind, solved with and without them, agree on
// whether they can be won, lost and softlocked.
TEST(SolverTest, PruningKeepsTheAnswer) {
    struct Case {
        int colours, trucks, columns, rows, vip, mystery, booth;
    };
    // Small enough for a whole census without pruning.
    const Case cases[] = {{2, 3, 3, 3, 0, 0, 0}, {3, 3, 4, 3, 0, 0, 0}, {3, 3, 3, 3, 1, 0, 0},
                          {3, 3, 3, 3, 0, 2, 0}, {3, 3, 3, 3, 0, 0, 3}, {3, 3, 4, 2, 1, 1, 2}};
    int unwinnable = 0, winnable = 0;
    for (const Case& c : cases)
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            tools::LotPlan plan;
            plan.colours = c.colours, plan.trucks = c.trucks, plan.columns = c.columns, plan.rows = c.rows;
            plan.vipTrucks = c.vip, plan.mystery = c.mystery, plan.boothCars = c.booth;
            level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, seed).dump(), "packed");
            ASSERT_TRUE(r.level) << r.Describe("packed");
            tools::SolveOptions plain;
            plain.symmetry = plain.dominance = false;
            plain.wholeCensus = true;
            const tools::SolveResult full = tools::Solve(*r.level, plain);
            const tools::SolveResult pruned = tools::Solve(*r.level);
            tools::SolveOptions merged;
            merged.wholeCensus = true;
            const tools::SolveResult census = tools::Solve(*r.level, merged);
            ASSERT_TRUE(full.exhaustive);
            ASSERT_TRUE(census.exhaustive);
            EXPECT_EQ(pruned.won, full.won) << "seed " << seed;
            EXPECT_LE(pruned.states, full.states);
            // The census merges states that differ only in names; it must still find a
            // softlock exactly where the walk over every distinct state finds one.
            EXPECT_EQ(census.won, full.won) << "seed " << seed;
            EXPECT_EQ(census.softlocks > 0, full.softlocks > 0) << "seed " << seed;
            EXPECT_EQ(census.losingTaps > 0, full.losingTaps > 0) << "seed " << seed;
            EXPECT_LE(census.states, full.states);
            // The same with both abilities, one lift: the lifts spent are part of the state.
            if (seed % 4 == 0) {
                tools::SolveOptions plainAb = plain, mergedAb = merged;
                plainAb.abilities = mergedAb.abilities = tools::AbilitiesAt(20, 1);
                const tools::SolveResult fullAb = tools::Solve(*r.level, plainAb), censusAb = tools::Solve(*r.level, mergedAb);
                ASSERT_TRUE(fullAb.exhaustive && censusAb.exhaustive);
                EXPECT_EQ(censusAb.won, fullAb.won) << "seed " << seed;
                EXPECT_EQ(censusAb.softlocks > 0, fullAb.softlocks > 0) << "seed " << seed;
                EXPECT_GE(fullAb.states, full.states);
            }
            (full.won ? winnable : unwinnable) += 1;
            if (pruned.won) {
                // The order it gives wins the model when played back.
                rules::LevelModel m = rules::ModelOf(*r.level);
                for (const tools::Move& step : pruned.order) tools::Apply(m, step);
                EXPECT_EQ(m.status(), rules::LevelStatus::Won);
            }
        }
    EXPECT_GT(winnable, 0);
}

// The abilities the level unlocks open more ways to win, and an order that uses them
// plays back to a win. At index 16 a level has both; the lot is small enough for a whole
// census either way (the shipped ladder's lots are not).
TEST(SolverTest, AbilitiesOpenMoreWaysToWin) {
    const level::LevelDef def = Parse(kSource / "tests/tools/AbilitiesLot.json");
    tools::SolveOptions without, with;
    without.wholeCensus = with.wholeCensus = true;
    with.abilities = tools::AbilitiesAt(16, 1);
    ASSERT_TRUE(with.abilities.extraSpots);
    ASSERT_EQ(with.abilities.lifts, 1);
    const tools::SolveResult a = tools::Solve(def, without), b = tools::Solve(def, with);
    ASSERT_TRUE(a.exhaustive && b.exhaustive);
    EXPECT_GT(b.states, a.states);
    EXPECT_GT(b.winningTaps, a.winningTaps);
    EXPECT_EQ(a.softlocks + b.softlocks, 0u);
    // No ability below index 11, none but the spots below 15.
    EXPECT_FALSE(tools::AbilitiesAt(10, 1).any());
    EXPECT_EQ(tools::AbilitiesAt(11, 1).lifts, 0);
    EXPECT_EQ(tools::AbilitiesAt(15, tools::kAnyLifts).lifts, tools::kAnyLifts);

    // A winning order found with the abilities on plays back to a win.
    tools::SolveOptions quick;
    quick.abilities = with.abilities;
    const tools::SolveResult order = tools::Solve(def, quick);
    ASSERT_TRUE(order.won);
    rules::LevelModel m = rules::ModelOf(def);
    for (const tools::Move& step : order.order) tools::Apply(m, step);
    EXPECT_EQ(m.status(), rules::LevelStatus::Won);
    EXPECT_EQ(order.names.size(), order.order.size());
}

// Two booked spots seal the truck point in a corner: the census finds the states where
// no tap does anything, and the orders that lead there.
TEST(SolverTest, CensusFindsTheSealedTruckPoint) {
    const level::LevelDef def = Parse(kSource / "tests/tools/SealedLot.json");
    tools::SolveOptions o;
    o.wholeCensus = true;
    const tools::SolveResult r = tools::Solve(def, o);
    EXPECT_TRUE(r.won);
    EXPECT_TRUE(r.exhaustive);
    EXPECT_GT(r.softlocks, 0u);
    ASSERT_FALSE(r.softlockOrders.empty());
    // Every such order has sent the three blue cars to the queue, red ones left behind.
    for (const auto& order : r.softlockOrders) {
        int blue = 0;
        for (const auto& n : order) blue += n.rfind("Blue", 0) == 0;
        EXPECT_EQ(blue, 3);
    }
}

// Every way to colour the sealed lot's six cars three red and three blue, with spots 1
// and 2 in the corner and out of it: the merged census finds a softlock exactly when
// the walk over every distinct state does, and each order it names really ends where no
// tap does anything.
TEST(SolverTest, MergedCensusFindsTheSoftlocksTheExactOneFinds) {
    level::LevelDef def = Parse(kSource / "tests/tools/SealedLot.json");
    ASSERT_EQ(def.cars.size(), 6u);
    int sealed = 0, open = 0;
    // The same lot with spots 1 and 2 moved out of the corner: nothing seals it.
    level::LevelDef unsealed = def;
    unsealed.queueSpots[0].position = {-1.0f, 5.0f};
    unsealed.queueSpots[1].position = {-10.0f, 5.0f};
    for (unsigned variant = 0; variant < 128; ++variant) {
        const unsigned reds = variant & 63;
        if (variant == 64) def = unsealed;
        if (std::popcount(reds) != 3) continue;
        for (std::size_t i = 0; i < 6; ++i)
            def.cars[i].color = static_cast<int>((reds >> i) & 1 ? CarColor::Red : CarColor::Blue);
        tools::SolveOptions exact, merged;
        exact.wholeCensus = merged.wholeCensus = true;
        exact.symmetry = exact.dominance = false;
        const tools::SolveResult e = tools::Solve(def, exact), m = tools::Solve(def, merged);
        ASSERT_TRUE(e.exhaustive && m.exhaustive);
        EXPECT_EQ(m.won, e.won) << "variant " << variant;
        EXPECT_EQ(m.softlocks > 0, e.softlocks > 0) << "variant " << variant;
        (e.softlocks > 0 ? sealed : open) += 1;
        const tools::LotMap lot(def);
        const auto names = tools::CarNames(def);
        for (const auto& order : m.softlockOrders) {
            rules::LevelModel model = rules::ModelOf(def);
            std::vector<std::uint8_t> revealed(names.size(), 0);
            for (const auto& n : order)
                model.Tap(static_cast<int>(std::find(names.begin(), names.end(), n) - names.begin()));
            EXPECT_EQ(model.status(), rules::LevelStatus::Playing);
            EXPECT_TRUE(tools::MovesOf(lot, model, revealed).empty()) << "variant " << variant;
        }
    }
    EXPECT_GT(sealed, 0);
    EXPECT_GT(open, 0);
}

// The game ends that state as a failure, with the retry; a lot that can still move is left alone.
TEST(SoftlockWatchTest, ALotWhereNothingCanMoveShowsTheFailedPanel) {
    auto s = Open(kSource / "tests/tools/SealedLot.json");
    s->Settle();
    for (const char* car : {"Blue_1", "Blue_2"}) {
        ASSERT_EQ(s->Tap(car), "");
        s->Settle();
    }
    nlohmann::json snap = s->Snapshot();
    EXPECT_FALSE(HasPanel(snap, "LevelFailed")) << "Blue_3 can still reach spot 3";
    ASSERT_EQ(s->Tap("Blue_3"), "");
    s->Settle();
    snap = s->Snapshot();
    EXPECT_TRUE(HasPanel(snap, "LevelFailed"));
    bool said = false;
    for (const auto& line : snap["log"]) said = said || line["text"] == "No car can move";
    EXPECT_TRUE(said);
    ASSERT_EQ(s->Press("RetryBtn"), "");
}

// The watch reads a car again only when it or a parent was changed since its last look:
// a car nudged on every frame keeps the sealed lot from counting as quiet, and once it
// stops the lot is ended as before.
TEST(SoftlockWatchTest, ACarThatKeepsMovingKeepsTheLotFromBeingJudged) {
    auto s = Open(kSource / "tests/tools/SealedLot.json");
    s->Settle();
    for (const char* car : {"Blue_1", "Blue_2", "Blue_3"}) {
        ASSERT_EQ(s->Tap(car), "");
        s->Run(car == std::string("Blue_3") ? 1.5 : 3.0);
    }
    for (int frame = 0; frame < 600; ++frame) {
        {
            eng::EngineScope scope(s->engine());
            eng::Transform& red = s->engine().Find("Red_1")->transform;
            red.setLocalPosition(red.localPosition() + glm::vec3(frame % 2 ? -0.01f : 0.01f, 0.0f, 0.0f));
        }
        s->Run(1.0 / 60);
    }
    EXPECT_FALSE(HasPanel(s->Snapshot(), "LevelFailed")) << "ten seconds of moves, never two quiet ones";
    s->Run(SoftlockWatch::kQuietSeconds + 0.5);
    EXPECT_TRUE(HasPanel(s->Snapshot(), "LevelFailed"));
}

TEST(SoftlockWatchTest, AQuietLotWithMovesLeftIsNotEnded) {
    auto s = Open(kSource / "content/levels/Level_05.json");
    s->Settle();
    s->Run(10.0);
    const nlohmann::json snap = s->Snapshot();
    EXPECT_FALSE(HasPanel(snap, "LevelFailed"));
}

// The census agrees with the game's watch: a lot where no tap moves a car is a softlock
// only once no lift is left. The sealed lot's reds can all be lifted: with lifts to spare
// (rewarded ads) no state of it is stuck and it is won; with one lift, the states after it
// still are; with none, the census finds them as before.
TEST(SoftlockWatchTest, TheCensusCountsALotALiftCanSaveAsNoSoftlock) {
    const level::LevelDef def = Parse(kSource / "tests/tools/SealedLot.json");
    struct Case {
        int lifts;
        bool softlocks;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{tools::kAnyLifts, false}}) {
        SCOPED_TRACE(c.lifts);
        tools::SolveOptions o;
        o.wholeCensus = true;
        o.abilities.lifts = c.lifts;
        const tools::SolveResult r = tools::Solve(def, o);
        ASSERT_TRUE(r.exhaustive);
        EXPECT_TRUE(r.won);
        EXPECT_EQ(r.softlocks > 0, c.softlocks) << r.softlocks;
    }
}

// A lane with an empty stop between two trucks is refused, naming the stop.
TEST(LevelCheckTest, AnEmptyStopBetweenTwoTrucksIsRefused) {
    nlohmann::json L = nlohmann::json::parse(Read(kSource / "content/levels/Level_01.json"));
    struct Case {
        std::vector<std::string> stops;
        std::string refused;  // the stop named, or "" when taken
    };
    const Case cases[] = {
        {{"Stop_Upcoming", "Stop_3", "Stop_4"}, ""},
        {{"Stop_Upcoming", "Stop_4", "Stop_3"}, ""},
        {{"Stop_Upcoming", "Stop_4", "Stop_5"}, "Stop_3"},
        {{"Stop_3", "Stop_5", "Stop_4"}, ""},
    };
    L["lane"]["stops"].push_back({{"name", "Stop_5"}, {"x", -30}, {"rayLength", 3}});
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 3; ++i) L["trucks"][i]["stop"] = c.stops[i];
        const level::LevelParseResult r = level::ParseLevel(L.dump(), "lane.json");
        if (c.refused.empty()) {
            EXPECT_TRUE(r.level) << r.Describe("lane.json");
        } else {
            EXPECT_FALSE(r.level);
            EXPECT_NE(r.Describe("lane.json").find("lane.stops[3]: stop \"" + c.refused + "\" is empty between two trucks"),
                      std::string::npos)
                << r.Describe("lane.json");
        }
    }
}

TEST(LevelCheckTest, ALotWiderThanAPhoneIsRefusedForShipping) {
    const auto problems = tools::ShippingProblems(Parse(kSource / "content/examples/Variants.json"), "v.json");
    // Too many columns, and so, as framed, cars too small for a finger.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("10 columns of cars wide"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("px across, below the 110 px"), std::string::npos) << problems[1];
}

// The level scene's framing on a 1080 x 2400 screen, over a narrow, a wide and a tall lot:
// every car at least 110 px across, clear of the screen's sides by the edge margin and
// above the ability buttons, and the check agrees.
TEST(LevelCheckTest, TheFramingKeepsEveryCarTappableAndClearOfTheEdgesAndButtons) {
    struct Case {
        const char* what;
        int columns, rows;
    } cases[] = {{"narrow", 3, 2}, {"wide", 8, 4}, {"tall", 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::LotPlan plan;
        plan.colours = 3, plan.trucks = c.columns * c.rows / 3, plan.columns = c.columns, plan.rows = c.rows;
        const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, 1).dump(), "framed");
        ASSERT_TRUE(r.level) << r.Describe("framed");
        eng::Camera camera;
        camera.canvas = {1080.0f, 2400.0f};
        scenes::FrameCamera(camera, *r.level);
        for (const level::CarDef& car : r.level->cars) {
            const float k = camera.ScaleAt(car.position);
            EXPECT_GE(level::kCarWidth * k, tools::kMinCarPixels) << car.name;
            const glm::vec3 lo = glm::vec3(car.position.x - 0.45f, 0.0f, car.position.y - 0.95f);
            const glm::vec2 a = camera.WorldToScreen(lo), b = camera.WorldToScreen(lo + glm::vec3(0.9f, 0.0f, 1.9f));
            EXPECT_GE(std::min(a.x, b.x), scenes::kEdgeMargin) << car.name;
            EXPECT_LE(std::max(a.x, b.x), 1080.0f - scenes::kEdgeMargin) << car.name;
            EXPECT_GE(std::min(a.y, b.y), scenes::kWorldBottomY) << car.name;
        }
        EXPECT_EQ(tools::FramingProblems(camera, *r.level), std::vector<std::string>{});
    }
}

// The check's margin rule: a camera that puts a car against the side of the screen, or one
// down under the ability buttons, is named for each.
TEST(LevelCheckTest, ACarFramedAgainstTheEdgeOrUnderTheButtonsIsRefused) {
    tools::LotPlan plan;
    plan.colours = 3, plan.trucks = 2, plan.columns = 3, plan.rows = 2;
    const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, 1).dump(), "framed");
    ASSERT_TRUE(r.level) << r.Describe("framed");
    level::LevelDef L = *r.level;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const level::CarDef& car : L.cars) lo = glm::min(lo, car.position), hi = glm::max(hi, car.position);
    struct Case {
        const char* what;
        glm::vec2 shift;  // canvas px the camera's view moves
        const char* says;
    } cases[] = {
        {"against the left edge", {-1.0f, 0.0f}, "px from the side of the screen"},
        {"against the right edge", {1.0f, 0.0f}, "px from the side of the screen"},
        {"under the buttons", {0.0f, -1.0f}, "under the ability buttons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Camera camera;
        camera.canvas = {1080.0f, 2400.0f};
        camera.worldHeight = 2400.0f / 120.0f;  // 120 px a unit
        // The lot's outermost car's body just over the line it must keep.
        const float edge = c.shift.x < 0 ? lo.x - 0.45f : hi.x + 0.45f;
        const float toEdge = c.shift.x < 0 ? scenes::kEdgeMargin - 4.0f : 1080.0f - scenes::kEdgeMargin + 4.0f;
        camera.center.x = c.shift.x != 0 ? edge - (toEdge - 540.0f) / 120.0f : 0.5f * (lo.x + hi.x);
        camera.center.y = c.shift.y != 0 ? (lo.y - 0.95f) - (scenes::kWorldBottomY - 4.0f - 1200.0f) / 120.0f : 0.5f * (lo.y + hi.y);
        const std::vector<std::string> problems = tools::FramingProblems(camera, L);
        ASSERT_FALSE(problems.empty());
        for (const std::string& m : problems) EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
}

// Full lots of each outline (as many cars as the outline has slots, so no holes): the rows'
// widths from the farthest row to the queue, and an aisle's column left empty.
TEST(GeneratorTest, PacksEachOutlineAsNamed) {
    struct Case {
        tools::LotShape shape;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {tools::LotShape::Steps, {7, 7, 5, 5}},
        {tools::LotShape::Funnel, {5, 5, 7, 7}},
        {tools::LotShape::Aisle, {6, 6, 6, 6}},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(tools::ShapeName(c.shape)) + " seed " + std::to_string(seed));
            tools::LotPlan plan;
            plan.colours = 4, plan.trucks = 8, plan.columns = 7, plan.rows = 4, plan.shape = c.shape;
            const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, seed).dump(), "packed");
            ASSERT_TRUE(r.level) << r.Describe("packed");
            EXPECT_TRUE(tools::ShippingProblems(*r.level, "packed").empty());
            std::map<float, std::vector<float>> rows;  // by z, the farthest row first
            for (const auto& car : r.level->cars) rows[car.position.y].push_back(car.position.x);
            std::vector<int> widths;
            for (const auto& [z, xs] : rows) widths.push_back(static_cast<int>(xs.size()));
            EXPECT_EQ(widths, c.widths);
            if (c.shape == tools::LotShape::Aisle) {
                for (const auto& [z, xs] : rows)
                    for (float x : xs) EXPECT_NE(x, 2.5f) << "a car in the aisle at z " << z;
            }
        }
}

// Tall lots: rows of turned cars above two upright ones, as many rows as asked, framed at
// a finger's size within the margins; the outline keeps to fewer rows of a tall lot (an
// aisle and the islands' gaps above the bottom two, steps and funnel on two rows).
TEST(GeneratorTest, TurnedRowsMakeATallLotThatFramesAtAFingersSize) {
    struct Case {
        tools::LotShape shape;
        int rows, turned;
        int slots;  // with 8 columns
    };
    const Case cases[] = {
        {tools::LotShape::Block, 6, 2, 40},  {tools::LotShape::Block, 7, 4, 40},   {tools::LotShape::Block, 8, 6, 40},
        {tools::LotShape::Aisle, 6, 2, 36},  {tools::LotShape::Steps, 6, 2, 36},   {tools::LotShape::Funnel, 6, 2, 34},
        {tools::LotShape::Islands, 7, 4, 34},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE(std::string(tools::ShapeName(c.shape)) + " " + std::to_string(c.rows) + " rows, seed " +
                         std::to_string(seed));
            tools::LotPlan plan;
            plan.corner = true, plan.columns = 8, plan.rows = c.rows, plan.turnedRows = c.turned, plan.shape = c.shape;
            ASSERT_EQ(tools::SlotCount(plan, 0), c.slots);
            plan.colours = 5, plan.trucks = c.slots / 3, plan.spread = 2;
            const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, seed).dump(), "tall");
            ASSERT_TRUE(r.level) << r.Describe("tall");
            EXPECT_EQ(tools::ShippingProblems(*r.level, "tall"), std::vector<std::string>{});
            std::map<float, int> turnedByRow, uprightByRow;  // by the rows' bottom edge
            for (const auto& car : r.level->cars) {
                const bool turned = std::abs(car.rotation - 90.0f) < 0.01f;
                (turned ? turnedByRow : uprightByRow)[car.position.y - (turned ? 0.5f : 1.0f)] += 1;
                if (c.shape == tools::LotShape::Aisle && car.position.y > -5.0f) {
                    EXPECT_FALSE(car.position.x - (turned ? 1.0f : 0.5f) < -7.01f && car.position.x + (turned ? 1.0f : 0.5f) > -7.99f)
                        << car.name << " stands in the aisle";
                }
            }
            EXPECT_EQ(turnedByRow.size(), static_cast<std::size_t>(c.turned));
            EXPECT_EQ(turnedByRow.size() + uprightByRow.size(), static_cast<std::size_t>(c.rows));
            // The bottom two rows upright: the inner booths stand there.
            EXPECT_GE(turnedByRow.begin()->first, -5.0f);
        }
}

// An ordered lot puts the first truck's cars within reach at the start, whatever the
// outline, holes and seed: a player who reads the lot can fill it at once.
TEST(GeneratorTest, AnOrderedLotLetsTheFirstTrucksCarsOutAtOnce) {
    for (tools::LotShape shape : {tools::LotShape::Block, tools::LotShape::Aisle, tools::LotShape::Steps, tools::LotShape::Funnel})
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(tools::ShapeName(shape)) + " seed " + std::to_string(seed));
            tools::LotPlan plan;
            plan.colours = 5, plan.trucks = 8, plan.columns = 7, plan.rows = 4, plan.shape = shape, plan.spread = 0;
            const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, seed).dump(), "packed");
            ASSERT_TRUE(r.level) << r.Describe("packed");
            const level::LevelDef& def = *r.level;
            const tools::LotMap lot(def);
            const rules::LevelModel m = rules::ModelOf(def);
            std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
            tools::Reveal(lot, m, revealed);
            int first = 0;
            for (const tools::Move& move : tools::MovesOf(lot, m, revealed))
                first += def.cars[static_cast<std::size_t>(move.car)].color == def.trucks.front().color;
            EXPECT_GE(first, 3);
        }
}

// The bot wins through the real game, and names the tap where a wrong order goes astray.
TEST(BotTest, PlaysTheSolversOrderAndNamesTheTapWhereTheGameDisagrees) {
    const fs::path p = kSource / "content/levels/Level_03.json";
    const level::LevelDef def = Parse(p);
    const tools::SolveResult r = tools::Solve(def);
    ASSERT_TRUE(r.won);
    const tools::BotResult won = tools::PlayThrough(def, p.string(), 2, r.names);
    EXPECT_TRUE(won.won) << won.failure;
    EXPECT_EQ(won.taps, static_cast<int>(r.names.size()));
    EXPECT_GT(won.gameSeconds, 0.0);

    // The first car of the order twice: the second tap does nothing in the game.
    std::vector<std::string> twice = r.names;
    twice.insert(twice.begin() + 1, twice.front());
    const tools::BotResult lost = tools::PlayThrough(def, p.string(), 2, twice);
    EXPECT_FALSE(lost.won);
    EXPECT_NE(lost.failure.find("step 2 (" + r.names.front() + ")"), std::string::npos) << lost.failure;
}

// Orders with the abilities in them: random ones where the level unlocks both end alike in
// game and model, a lift the truck has no place for is named, and the script presses the
// buttons a player presses.
TEST(BotTest, PlaysTheAbilitiesOfAnOrder) {
    const fs::path p = kSource / "content/levels/Level_16.json";
    const level::LevelDef def = Parse(p);
    const int index = tools::IndexFromFileName(p.string());
    ASSERT_EQ(index, 15);
    int withBoth = 0;
    for (std::uint32_t seed = 1; seed <= 12 && withBoth < 2; ++seed) {
        const auto order = tools::RandomOrder(def, seed, index);
        const bool spots = std::find(order.begin(), order.end(), tools::kExtraSpotsStep) != order.end();
        const bool lift = std::any_of(order.begin(), order.end(), [](const std::string& s) { return s.rfind(tools::kLiftStepPrefix, 0) == 0; });
        if (!spots || !lift) continue;
        ++withBoth;
        const tools::BotResult b = tools::PlayThrough(def, p.string(), index, order, true);
        EXPECT_TRUE(b.won || b.lost) << "seed " << seed << ": " << b.failure;
        EXPECT_EQ(b.taps, static_cast<int>(order.size())) << "seed " << seed;
    }
    EXPECT_EQ(withBoth, 2) << "random orders that use both abilities";
    EXPECT_TRUE(tools::RandomOrder(def, 1) == tools::RandomOrder(def, 1, 0)) << "no abilities by default";

    // A car of a colour no truck at the stop takes.
    const rules::LevelModel m = rules::ModelOf(def);
    const auto names = tools::CarNames(def);
    std::string other;
    for (std::size_t c = 0; c < names.size() && other.empty(); ++c)
        if (m.cars()[c].kind.color != m.mainTruck()->color) other = names[c];
    const tools::BotResult refused = tools::PlayThrough(def, p.string(), index, {tools::LiftStep(other)});
    EXPECT_NE(refused.failure.find("step 1 (+lift:" + other + "): the model cannot lift"), std::string::npos) << refused.failure;

    EXPECT_EQ(tools::ScriptOf({"Car_01", std::string(tools::kExtraSpotsStep), tools::LiftStep("Car_02")}),
              "# the solver's winning order, a step at a time, each played to rest\nsettle\n"
              "tap Car_01\nsettle\npress TileBtn\nsettle\npress HelicopterBtn\ntap Car_02\nsettle\ndump\n");
}

TEST(PlotTest, WritesAPngOfTheLadder) {
    const fs::path out = fs::temp_directory_path() / "truckload-ladder-test.png";
    ASSERT_TRUE(tools::PlotLadder({{1, 0.4}, {2, 0.3}, {3, 0.05}, {4, 0.0}}, out.string()));
    const std::string png = Read(out);
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    fs::remove(out);
}

}  // namespace level_tool_test
