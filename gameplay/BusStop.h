// A stop of the truck lane. Each frame it looks straight up for a truck; the main stop
// names the truck being loaded, the upcoming stop the one behind it, and the exit stop
// drives a filled truck away. Once a stop has seen its truck it keeps it until the truck
// change clears the latches.
#pragma once
#include "engine/Component.h"
#include "engine/EngineLocal.h"

class BusStop : public eng::Component {
public:
    bool MainStop = false;
    bool UpcomingBus = false;
    bool FullBus = false;
    float raycastDistance = 10.0f;

    // Shared by every stop of the lane (each role has one stop), one set per game.
    static eng::EngineLocal<bool> CheckRayCast;             // main stop has its truck
    static eng::EngineLocal<bool> CheckRayCastUpcomingBus;  // upcoming stop has its truck
    static eng::EngineLocal<bool> CheckRayCastFullBus;      // exit stop has sent a truck off

    static void ClearLatches();

    void Start() override;
    void Update() override;
};
