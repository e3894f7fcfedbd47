// The helicopter of the level scene. Armed for a pick, it takes the car the player
// taps, lifts it out of the lot whatever stands around it, sets it on the truck at the
// loading stop and flies back to its pad. Pressing the ability's button (charges, the
// rewarded offer, lighting the pickable cars) is the button's business, not this one's.
#pragma once
#include <array>
#include <optional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/EngineLocal.h"
#include "level/rules/Rules.h"

class ChopperScript : public eng::Component {
public:
    static eng::SceneInstance<ChopperScript> instance;

    std::array<eng::GameObject*, 8> All_Cars{};  // carried-car models, one per colour
    eng::GameObject* tempCar = nullptr;
    bool AnimationWorking = false;  // armed for a pick, or flying

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // While armed: a lit car that can no longer be lifted goes dark, and once none is
    // left the pick ends and the charge is given back.
    void Update() override;

    // Fly the picked car to the truck at the loading stop.
    void ChopperFun(eng::GameObject* car);

    // Lights the cars the helicopter may lift now and darkens the others of the truck's
    // colour; returns how many are lit. A car whose tap was taken is on its way already
    // and is no pick, and a truck place such a car is about to take is not free.
    int LightPicks();
    // The places left on the truck at the loading stop once the cars whose way to it is
    // being searched have taken theirs; none without a truck there.
    static std::optional<rules::TruckFill> RoomLeft();
    // Whether the car may be lifted now: still in the lot, at rest, and with a place of
    // its kind in `room` (RoomLeft()).
    static bool Pickable(const class Unit& car, const std::optional<rules::TruckFill>& room);

    bool flying() const { return flying_; }

private:
    bool flying_ = false;  // a car has been picked: the pick can no longer be called off
};
