// A small car in the lot. Tapped, it decides whether it may drive straight onto the
// truck at the loading stop or must wait in the queue, asks for a path out of the lot,
// and drives it: boarding the truck at the end, or parking on its queue spot. Cars in
// the queue are later sent over to the truck by the queue (MoveFromWaiting, then
// DestroyItself).
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/CarColor.h"
#include "level/rules/Rules.h"

namespace eng {
class ParticleSystem;
}
class RandomWrongParti;
class MainTruck;

class Unit : public eng::Component {
public:
    eng::GameObject* target = nullptr;  // the queue spot recorded at the last accepted tap
    std::vector<glm::vec3> path;
    bool Ismoved = false;
    bool isRandomCar = false;  // a mystery car still hiding its colour: taps are ignored
    bool ChopperWork = false;  // lit as a helicopter pick
    bool VipCar = false;
    eng::ParticleSystem* SmokeParti = nullptr;
    RandomWrongParti* RandomParti = nullptr;
    CarColor carColor = CarColor::Red;
    std::string Debuging;  // what the last target decision was, for inspection
    eng::GameObject* SpotLight = nullptr;
    bool isMatched = false;  // the current drive goes to the truck
    int targetIndex = 0;
    int Default = 0;
    int UnWalkable = 8;
    eng::GameObject* Chopper = nullptr;

    void Start() override;
    void OnTap() override;

    void CarMovingFun();
    void OnPathFound(std::vector<glm::vec3> newPath, bool pathSuccessful);
    eng::Routine FollowPath();
    void Chk();
    void MakeSpotBooked(eng::GameObject* Target);
    void MakeSpotAvailable(eng::GameObject* Target);
    void MoveFromWaiting();
    void DestroyItself();
    void SpotLightFun();
    void SpotLightFunOff();
    void ResetAni();
    // The wrong-move clip and effect, as when the car finds no way out.
    void PlayWrongMove();
    bool IsPointerOverUIObject();

    // Whether the truck at the loading stop can still take this car, by its kind and
    // colour (the rule every part of the game applies when it hands a car to a truck).
    bool FitsTruck(const MainTruck* truck) const;
    // The car as the rules see it.
    rules::CarKind Kind() const;

private:
    void FinishAtTruck();
    void FinishAtQueue();
    void NearEnd();
    void PlayClip(const std::string& clip);
    eng::Routine BoardAfterWait();
};
