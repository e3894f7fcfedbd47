// The ad test panel: one button per ad operation, so every format can be requested,
// shown, hidden and looked at. It is not part of the game's screens; the developer key
// (A in the window, `key a` in a headless script) opens and closes it.
#pragma once
#include <string>

#include "core/GameEvent.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

class Sample : public eng::Component {
public:
    eng::GameObject* RewardObject = nullptr;  // shown for 5 s when a reward arrives

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void RequestInter();
    void ShowInter();
    void RequestReward();
    void ShowReward();
    void RequestMrec();
    void ShowMrec();
    void HideMrec();
    void RequestRewardedInter();
    void ShowRewardedInter();
    void RequestAppOpen();
    void ShowAppOpen();
    void ShowInspactor();
    void ShowBanner() {}
    void ShowSecondryBanner() {}
    void HideBanner() {}
    void RewardedInterShown();
    void HideObject();

private:
    eng::Routine InitLater();
    GameEvent::Token rewardToken_ = 0;
    bool subscribed_ = false;
};

// Opens and closes the test panel on the developer key; lives on the facade's object so
// it works in every scene.
class SampleKey : public eng::Component {
public:
    static constexpr int kKey = 'a';
    eng::GameObject* panel = nullptr;
    void Update() override;
};
