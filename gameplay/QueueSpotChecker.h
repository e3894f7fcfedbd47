// One waiting spot of the queue row: free or booked, its place in the row, and the car
// that booked it. It keeps the queue's lists of waiting cars and free spots in step.
#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/EngineLocal.h"

enum class CurrentState { Available, Filled };

class QueueSpotChecker : public eng::Component {
public:
    // The spot created last; trucks start the delayed queue-full check through it.
    static eng::SceneInstance<QueueSpotChecker> instance;

    CurrentState SpotState = CurrentState::Available;
    int SpotNumber = 0;
    int Default = 0;
    int UnWalkable = 8;
    std::string CarParkedName;
    bool OneTime = false;
    // How much of its size the spot is drawn at: below 1 while an opened extra spot grows
    // in. Looks only: its collider, and so the grid and the taps, keep the whole spot.
    float appear = 1.0f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // A car's path here was found: the spot is taken and blocks the others' paths.
    void Take();
    // A car has booked this spot (its path here was found): it waits in the queue.
    void MakeSpotFilled(eng::GameObject* car);
    // A waiting car has left this spot for the truck.
    void MakeSpotAvailable(eng::GameObject* car);
    // 0.2 s later, runs the queue-full check that fits the moment.
    void Delay();

private:
    eng::Routine DelayRoutine();
};
