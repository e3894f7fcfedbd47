// The object templates of a level: a car, a truck, a stop, a queue spot, a booth and the
// helicopter, built from code and the level template's entries. Each maker returns the
// new object under `parent`; none of them needs the object to be active, so a level can
// be assembled whole before it wakes.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "level/LevelTemplate.h"

class RandomWrongParti;

namespace scenes {

// Where things sit above the lot (world Y).
constexpr float kCarHeight = 1.0f;
constexpr float kTruckHeight = 2.0f;
constexpr float kStopY = -1.0f;  // below the trucks, so the stop's ray up meets a truck's underside
constexpr float kTruckLength = 5.6f;
constexpr float kTruckWidth = 2.4f;

// The lane: trucks carry a collider tagged "Truck" and, before their first move, stand
// halfway between their stop and the next stop towards the lane's right end, so that no
// stop sees a truck that is only passing through on the way in.
eng::GameObject* MakeCar(const level::CarDef& def, eng::GameObject* parent, RandomWrongParti* wrongMove);
eng::GameObject* MakeTruck(const level::TruckDef& def, const level::LevelDef& L, eng::GameObject* parent,
                           eng::GameObject* stopObject);
eng::GameObject* MakeStop(const level::StopDef& def, float laneZ, eng::GameObject* parent);
eng::GameObject* MakeSpot(const level::SpotDef& def, const std::string& name, eng::GameObject* parent);
// A booth releases its cars under `carHolder`, the lot's holder of cars.
eng::GameObject* MakeBooth(const level::BoothDef& def, eng::GameObject* parent, eng::GameObject* carHolder,
                           RandomWrongParti* wrongMove);
eng::GameObject* MakeHelicopter(const level::LevelDef& L, eng::GameObject* parent);

// The X a truck stands at before its first move.
float TruckStartX(const level::LevelDef& L, const level::TruckDef& def);

}  // namespace scenes
