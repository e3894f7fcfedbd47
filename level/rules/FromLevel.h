// The rules model of a level template: its trucks in the order they reach the loading
// stop, its lot cars in level order, then each booth's cars (each in the lot once the one
// before it has left), its queue row and its extra spots. A mystery car is a car of the
// lot like the others: whether it has been revealed, like whether a car can get out, is
// for the caller to judge.
// A booth's first car counts as out from the start, as it is when nothing stands in the
// booth's ray.
#pragma once
#include "level/LevelTemplate.h"
#include "level/rules/LevelModel.h"

namespace rules {

TruckFill FillOf(const level::TruckDef& truck);
CarKind KindOf(const level::CarDef& car);
// Truck indices of the level in lane order: the truck nearest the loading stop first.
std::vector<int> LaneOrder(const level::LevelDef& def);
LevelModel ModelOf(const level::LevelDef& def);

}  // namespace rules
