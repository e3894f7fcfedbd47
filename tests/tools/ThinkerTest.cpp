// The thinking player and the lots made for it: it boards whatever fits before it parks
// anything, it beats blind tapping, its games end alike in the game and the model, and the
// generator's corner lots and inner booths come out as the ladder needs them.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "level/LevelTemplate.h"
#include "level/rules/FromLevel.h"
#include "tools/Bot.h"
#include "tools/Checks.h"
#include "tools/Generator.h"
#include "tools/Stats.h"
#include "tools/Thinker.h"

namespace thinker_test {

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRUCKLOAD_SOURCE_DIR;

level::LevelDef ParseFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    level::LevelParseResult r = level::ParseLevel(s.str(), p.string());
    EXPECT_TRUE(r.level) << r.Describe(p.string());
    return *r.level;
}

// A dense corner lot of five colours, buried a little: order matters on it.
tools::LotPlan CornerPlan() {
    tools::LotPlan plan;
    plan.corner = true;
    plan.colours = 5, plan.trucks = 10, plan.columns = 8, plan.rows = 5;
    plan.spread = 3, plan.bury = 0.3;
    return plan;
}

level::LevelDef Packed(const tools::LotPlan& plan, std::uint32_t seed) {
    const level::LevelParseResult r = level::ParseLevel(tools::Pack(plan, seed).dump(), "packed");
    EXPECT_TRUE(r.level) << r.Describe("packed");
    return *r.level;
}

TEST(ThinkerTest, BoardsWhateverFitsBeforeItParksACar) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const level::LevelDef def = Packed(CornerPlan(), seed);
        const tools::LotMap lot(def);
        tools::ThinkerOptions careful;
        careful.careless = 0;
        std::mt19937 rng(seed);
        const tools::ThinkerGame g = tools::PlayThinking(lot, def, rng, careful);
        ASSERT_FALSE(g.steps.empty());
        // Played again step by step: whenever a car could board, the step boarded one.
        rules::LevelModel m = rules::ModelOf(def);
        std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
        tools::Reveal(lot, m, revealed);
        for (std::size_t i = 0; i < g.steps.size(); ++i) {
            const auto moves = tools::MovesOf(lot, m, revealed);
            const bool couldBoard = std::any_of(moves.begin(), moves.end(), [](const tools::Move& mv) { return mv.toTruck; });
            EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const tools::Move& mv) { return mv.car == g.steps[i].car; }))
                << "step " << i << " is not a tap that does something";
            if (couldBoard) {
                EXPECT_TRUE(g.steps[i].toTruck) << "step " << i << " parked a car while one could board";
            }
            tools::Apply(m, g.steps[i]);
            tools::Reveal(lot, m, revealed);
        }
        EXPECT_EQ(m.status(), g.status);
    }
}

// Where blind tapping almost never wins, the thinking player still wins most games, and a
// careless tap in ten costs it games rather than helping.
TEST(ThinkerTest, WinsWhereBlindTappingLoses) {
    const level::LevelDef def = Packed(CornerPlan(), 2);
    const double blind = tools::RandomWinShare(def, 200, 1);
    tools::ThinkerOptions careful;
    careful.careless = 0;
    const double thinking = tools::ThinkingWinShare(def, 60, 1), carefulShare = tools::ThinkingWinShare(def, 60, 1, careful);
    EXPECT_LT(blind, 0.05);
    EXPECT_GT(thinking, 0.3);
    EXPECT_GE(carefulShare, thinking);
}

// The thinking player's games, with and without abilities, end alike through the real level
// scene and the model, tap for tap: its figure is the game's.
TEST(ThinkerTest, ItsGamesEndAlikeInTheGameAndTheModel) {
    for (const char* name : {"Level_16.json", "Level_24.json"}) {
        const fs::path p = kSource / "content/levels" / name;
        const level::LevelDef def = ParseFile(p);
        const int index = tools::IndexFromFileName(p.string());
        for (std::uint32_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            const auto order = tools::ThinkingOrder(def, seed, index, seed == 2);
            const tools::BotResult b = tools::PlayThrough(def, p.string(), index, order, true);
            EXPECT_TRUE(b.won || b.lost) << b.failure;
            EXPECT_EQ(b.taps, static_cast<int>(order.size()));
        }
    }
}

// A corner lot stands against the grid's left and bottom edges, its booths inside its
// bottom corners face the queue and let their cars out in the lane's order, and it fits a
// phone at a size a finger can tap.
TEST(GeneratorTest, ACornerLotWithInnerBoothsKeepsToTheGridsEdgesAndTheLanesOrder) {
    tools::LotPlan plan = CornerPlan();
    plan.trucks = 16, plan.boothCars = 16, plan.innerBooths = 2, plan.spread = 0, plan.bury = 0;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const level::LevelDef def = Packed(plan, seed);
        EXPECT_TRUE(tools::ShippingProblems(def, "packed").empty());
        float left = 1e9f, bottom = 1e9f;
        for (const auto& c : def.cars) left = std::min(left, c.position.x), bottom = std::min(bottom, c.position.y);
        EXPECT_FLOAT_EQ(left - 0.5f, -def.grid.worldSize.x / 2);
        EXPECT_FLOAT_EQ(bottom - 1.0f, -def.grid.worldSize.y / 2);
        ASSERT_EQ(def.booths.size(), 2u);
        // Dealt in turn from the lane's order: each booth's cars follow the lane.
        for (std::size_t b = 0; b < def.booths.size(); ++b) {
            EXPECT_EQ(def.booths[b].side, level::BoothSide::Top);
            EXPECT_EQ(def.booths[b].cars.size(), 8u);
        }
        std::vector<int> lane;
        for (const auto& t : def.trucks) lane.push_back(t.color);
        for (const auto& booth : def.booths) {
            std::size_t truck = 0;
            for (const auto& car : booth.cars) {
                while (truck < lane.size() && lane[truck] != car.color) ++truck;
                EXPECT_LT(truck, lane.size()) << car.name << " comes out after every truck of its colour has passed";
            }
        }
    }
}

}  // namespace

}  // namespace thinker_test
