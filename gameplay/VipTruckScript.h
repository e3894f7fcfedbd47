// What makes a truck a VIP truck: it keeps separate places for VIP cars and for
// ordinary cars of its colour. The two totals come with the level and add up to 3; the
// cars received into them are counted by the truck (MainTruck::Fill).
#pragma once
#include "engine/Component.h"

class VipTruckScript : public eng::Component {
public:
    int TotalVipCar = 0;
    int TotalNormalCar = 0;

};
