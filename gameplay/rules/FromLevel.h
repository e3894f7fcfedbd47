// The rules model of a level template: its trucks in the order they reach the loading
// stop, its lot cars in level order, its queue row.
#pragma once
#include "flow/LevelTemplate.h"
#include "gameplay/rules/LevelModel.h"

namespace rules {

TruckFill FillOf(const level::TruckDef& truck);
CarKind KindOf(const level::CarDef& car);
// Truck indices of the level in lane order: the truck nearest the loading stop first.
std::vector<int> LaneOrder(const level::LevelDef& def);
LevelModel ModelOf(const level::LevelDef& def);

}  // namespace rules
