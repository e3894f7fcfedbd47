// The tutorial hand lets a level be played one way only: the player taps the car it points
// at, the first of the level's car list still in the lot, and no other. A tutorial whose
// list is not a winning order would hold the player on a car that cannot get out, or lead
// into a full queue, with every other car held back. The level checker plays the list
// through the rules model and the lot's paths before the level is taken.
#pragma once
#include <string>

#include "level/LevelTemplate.h"

namespace rules {

// Why the hand's order does not win the level, or empty when it does.
std::string TutorialOrderProblem(const level::LevelDef& def);

}  // namespace rules
