// The level generator: packs a lot from a few constraints (colours, trucks, the lot's
// size, VIP trucks, mystery cars, a booth), then keeps only results the solver wins and
// that leave no softlock, and among those the one whose share of winning random tap
// orders comes nearest the share asked for. Levels are made with it and tuned by hand.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tools {

struct LotPlan {
    std::string name = "Level";
    int colours = 3;
    int trucks = 4;
    int columns = 6;        // columns of the lot's car grid (at most 9)
    int rows = 3;           // rows of it
    int vipTrucks = 0;      // trucks with one VIP place and a VIP car for it
    int mystery = 0;        // cars that hide their colour
    int boothCars = 0;      // cars held in a booth on the lot's left (0: no booth)
    double targetShare = 0.3;  // the share of random tap orders that should win
    int tries = 40;            // candidates looked at
    int runs = 300;            // random orders per candidate
    std::uint64_t censusStates = 50000;  // bound of the softlock census of the one chosen
};

struct GenResult {
    std::optional<nlohmann::json> level;  // the level file's content
    double share = 0;                     // its random win share
    int candidates = 0;                   // looked at
    int kept = 0;                         // solvable, no softlock
};

GenResult Generate(const LotPlan& plan, std::uint32_t seed);

// One candidate from a seed, unchecked.
nlohmann::json Pack(const LotPlan& plan, std::uint32_t seed);

// The same level written one car a line, as the shipped levels are.
std::string LevelText(const nlohmann::json& level);

}  // namespace tools
