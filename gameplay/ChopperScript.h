// The helicopter of the level scene. Armed for a pick, it takes the car the player
// taps, lifts it out of the lot whatever stands around it, sets it on the truck at the
// loading stop and flies back to its pad. Pressing the ability's button (charges, the
// rewarded offer, lighting the pickable cars) is the button's business, not this one's.
#pragma once
#include <array>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/EngineLocal.h"

class ChopperScript : public eng::Component {
public:
    static eng::SceneInstance<ChopperScript> instance;

    std::array<eng::GameObject*, 8> All_Cars{};  // carried-car models, one per colour
    eng::GameObject* tempCar = nullptr;
    bool AnimationWorking = false;  // armed for a pick, or flying

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Fly the picked car to the truck at the loading stop.
    void ChopperFun(eng::GameObject* car);
};
