// The tutorial hand: in the tutorial level only the car the hand points at can be
// tapped; when a drive ends the hand moves on to the next car of the level's list. The
// other cars keep their colliders, so they still block the paths of the car that moves.
// A tap on one of them is answered, not ignored: that car shakes as a blocked car does
// and the hand hops, to show where to tap instead.
#pragma once
#include "engine/Component.h"
#include "engine/Object.h"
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
    // Answers a tap on a car held back; with nobody left to point at, waits for a car to
    // come into the lot (out of a booth, or a mystery car revealed) and points at it once
    // it can be tapped.
    void Update() override;
    void OnDestroy() override;

    // Point at the first car still in the lot and let only that car be tapped.
    void IndicatorSwitch();
    // Whether the tutorial hand holds this car's taps back: a tutorial is running and the
    // hand points at another car. Cars that come into the lot later keep their tap
    // component on, so this, not the component, is what keeps them waiting their turn.
    static bool HoldsBack(const eng::GameObject* car);

private:
    // A tap this frame on a car held back: that car's wrong-move effect and a hop of the hand.
    void AnswerHeldBackTap();
    eng::Ref<eng::GameObject> pointed_;  // the car the hand points at; empty when none is left
    float handRestY_ = 0.0f;             // the hand's height over the car it points at
};
