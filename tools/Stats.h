// Difficulty figures of a level: random play over the rules model (each tap on a car
// picked at random among those that can move, as a player tapping blindly whose wrong
// moves cost nothing), and the solver's winning order.
#pragma once
#include <cstdint>
#include <string>

#include "level/LevelTemplate.h"
#include "tools/Solver.h"

namespace tools {

struct LevelStats {
    int runs = 0;
    int wins = 0;
    int lost = 0;
    int softlocked = 0;          // random runs that ended with no tap doing anything
    double winShare() const { return runs ? static_cast<double>(wins) / runs : 0.0; }
    double meanTaps = 0;         // taps per random run
    // Random runs of a player who also uses one charge of each ability the level unlocks
    // (none: the level has none).
    int abilityRuns = 0;
    int winsWithAbilities = 0;
    double winShareWithAbilities() const { return abilityRuns ? static_cast<double>(winsWithAbilities) / abilityRuns : 0.0; }
    // The thinking player (tools/Thinker.h): its share of `runs` games, without abilities
    // and with one charge of each the level unlocks (below 0: the level has none).
    double thinkShare = 0;
    double thinkWithAbilities = -1;
    SolveResult solved;          // the solver's order and census
    int queueSlack = 0;          // spots still free at the fullest point of the winning order
};

// `levelIndex`: the abilities it unlocks are tried too (-1: none), those of `use` only.
// `thinkRuns`: games of the thinking player, each way.
LevelStats StatsOf(const level::LevelDef& def, int runs, std::uint32_t seed, std::uint64_t censusStates, int levelIndex = -1,
                   Abilities use = {true, 1}, int thinkRuns = 0);

// The share of random tap orders that win, alone (for the generator).
double RandomWinShare(const level::LevelDef& def, int runs, std::uint32_t seed, int* softlocked = nullptr);

}  // namespace tools
