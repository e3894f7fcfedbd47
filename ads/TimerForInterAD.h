// The countdown notice before an interstitial: counts whole seconds of game time from the
// scene's start up to `TotalTimer`, and during the last of them shows "Showing Ad in N".
// When the count is complete it hides the notice and sets `AdShown`; it shows no ad
// itself. A popup that is up (the level loader's CheckForPopUp) freezes the text.
#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Text;
}

class TimerForInterAD : public eng::Component {
public:
    int totalTimerForAd = 0;
    int TotalTimer = 0;  // seconds; 0 switches the timer off
    bool AdShown = false;
    eng::GameObject* ShowingAdPanel = nullptr;
    eng::Text* InterTimer = nullptr;

    void Start() override;

private:
    eng::Routine RemoteConfigTimer();
};
