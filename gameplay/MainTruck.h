// One truck of the lane: its colour, the stop it stands at, the small-car models it
// shows as cars come aboard, and how many cars are booked for it.
#pragma once
#include <array>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "level/CarColor.h"
#include "level/rules/Rules.h"

namespace eng {
class ParticleSystem;
class Animator;
}  // namespace eng
class VipTruckScript;

class MainTruck : public eng::Component {
public:
    CarColor BusColor = CarColor::Red;
    eng::GameObject* CurrentStop = nullptr;
    eng::GameObject* UpComingStop = nullptr;
    std::array<eng::GameObject*, 3> AllSmallCars{};
    std::array<eng::GameObject*, 3> VipSmallCars{};
    int smallCarOn = 1;  // the next model slot to show, 1 to 3; 4 once full
    eng::ParticleSystem* CarComeParti = nullptr;
    VipTruckScript* VipTruck = nullptr;  // set at start when the truck is a VIP truck
    eng::Animator* Truck_Ani = nullptr;  // off while driving; its object tilts on arrival

    void Start() override;

    // How full the truck is, as the rules count it, and the one writer of the count: the
    // truck keeps it whole, its VipTruckScript only the places a VIP truck has.
    rules::TruckFill Fill() const;
    void SetFill(const rules::TruckFill& fill);
    // Cars booked for or delivered to this truck ("SmallCarCounter"), and of a VIP truck
    // the VIP and ordinary cars received ("VipCarReceived", "NormalCarReceived").
    int SmallCarCounter() const { return booked_; }
    int VipCarReceived() const { return vipReceived_; }
    int NormalCarReceived() const { return normalReceived_; }

    // Move on by one stop along the lane.
    void CheckingNextStop();
    // Show the next small car on the truck.
    void SmallCarOn(eng::GameObject* car);
    // Start the delayed queue-full check.
    void Delay();

private:
    void Arrival();
    int booked_ = 0;
    int vipReceived_ = 0;
    int normalReceived_ = 0;
};
