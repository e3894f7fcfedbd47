// The tutorial hand: in the tutorial level only the car the hand points at can be
// tapped; when a drive ends the hand moves on to the next car of the level's list. The
// other cars keep their colliders, so they still block the paths of the car that moves.
#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/EngineLocal.h"

class CurrentLevelManager;

class TutorialController : public eng::Component {
public:
    static eng::SceneInstance<TutorialController> instance;

    CurrentLevelManager* currentLevelManager = nullptr;
    eng::GameObject* HandIndicator = nullptr;
    int ChangingCarIndex = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Point at the first car still in the lot and let only that car be tapped.
    void IndicatorSwitch();
};
