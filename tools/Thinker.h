// The thinking player: a model of a person who looks at the truck before tapping. It
// boards a car whenever one fits the truck; otherwise it parks the car that keeps the most
// taps open afterwards, looking a few taps ahead (its own boardings included, since it
// will make them); now and then it taps without thinking. With abilities it presses the
// extra spots when its tap would fill the queue and lifts a car when nothing it can tap
// fits the truck and the queue is nearly full, as a player saves a charge for need.
//
// Its win share is the ladder's difficulty figure: random play falls towards zero on any
// large lot whatever its design, while this player loses only where the order of the taps
// matters (buried colours, a queue that fills while digging them out).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "level/LevelTemplate.h"
#include "tools/Solver.h"

namespace tools {

struct ThinkerOptions {
    int lookahead = 2;         // taps looked ahead when parking a car
    int breadth = 3;           // of the taps one ahead, the best this many are looked at deeper
    double careless = 0.1;     // chance that a tap is picked at random
    Abilities abilities;       // charges it may spend
};

struct ThinkerGame {
    rules::LevelStatus status = rules::LevelStatus::Playing;  // Playing: ended with nothing to tap
    std::vector<Move> steps;
};

ThinkerGame PlayThinking(const LotMap& lot, const level::LevelDef& def, std::mt19937& rng, const ThinkerOptions& options);

// The share of `runs` games this player wins.
double ThinkingWinShare(const level::LevelDef& def, int runs, std::uint32_t seed, const ThinkerOptions& options = {});

// One game of it as the bot's steps (car names, "+spots", "+lift:NAME"), with the
// abilities `levelIndex` unlocks, one charge each, when `abilities` is set.
std::vector<std::string> ThinkingOrder(const level::LevelDef& def, std::uint32_t seed, int levelIndex, bool abilities);

}  // namespace tools
