// The tutorial hand: in the tutorial level only the car the hand points at can be
// tapped; when a drive ends the hand moves on to the next car of the level's list. The
// other cars keep their colliders, so they still block the paths of the car that moves.
// A tap on one of them is answered, not ignored: that car shakes as a blocked car does
// and the hand hops, to show where to tap instead.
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
    void Update() override;
    void OnDestroy() override;

    // Point at the first car still in the lot and let only that car be tapped.
    void IndicatorSwitch();

private:
    float handRestY_ = 0.0f;  // the hand's height over the car it points at
};
