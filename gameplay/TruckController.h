// The level's trucks and stops, and the count of filled trucks that decides the win.
#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/EngineLocal.h"

class TruckController : public eng::Component {
public:
    static eng::SceneInstance<TruckController> instance;

    std::vector<eng::GameObject*> AllTrucks;
    // The lane in order: a truck at entry i moves next to entry i - 1; entry 0 is the end
    // of the lane, where the exit stop is.
    std::vector<eng::GameObject*> AllStop;
    int TotalPointsToComplete = 0;
    int PointsEarned = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // One more filled truck has left; the last one wins the level.
    void CheckLevelCompleted();

private:
    eng::Routine CountTrucks();
};
