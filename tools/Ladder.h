// The ladder of the shipped levels as constraints for the generator: per level its
// colours, trucks, lot, variants and the share of random tap orders it should be won by.
// Level 1, the tutorial, is made by hand and not part of it.
#pragma once
#include <string>
#include <vector>

#include "level/LevelIndex.h"
#include "tools/Generator.h"

namespace tools {

// Levels 2..64 (index 1..63).
constexpr int kLadderFirst = levelindex::kFirstNumber + 1;
constexpr int kLadderLast = levelindex::kLastNumber;
std::vector<LotPlan> LadderPlans();

// Generates levels `from`..`to` (numbers) into `dir` as Level_NN.json; progress on stderr.
// Returns the number of levels that could not be made.
int MakeLadder(const std::string& dir, int from, int to, std::uint32_t seed);

}  // namespace tools
