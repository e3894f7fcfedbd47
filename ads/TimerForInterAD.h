// The pacing of interstitials. Players leave a game whose ads come too often, so a plain
// payout shows its interstitial only when enough play has passed since the last
// full-screen ad (a rewarded ad the player chose counts as one): `TotalTimer` seconds,
// set from content/config.json ("leastPlaySecondsBetweenAds"); 0 paces nothing, and
// every plain payout from the third won level on shows one.
//
// Play is game time in the level scene while no panel is up (the level loader's
// CheckForPopUp, core/RunningLevel.h): the seconds of the level-complete panel, of a failure, of a paused game
// or of an ad do not count. The count lives for the whole run, across the level scene's
// reloads; a full-screen ad that closes starts it again from 0.
//
// The notice "Showing Ad in N" is shown only by the payout, right before an ad that will
// show.
#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace eng {
class Text;
}

class TimerForInterAD : public eng::Component {
public:
    int totalTimerForAd = 0;  // whole seconds of play since the last full-screen ad
    int TotalTimer = 0;       // least seconds of play between two full-screen ads; 0: no pacing
    bool AdShown = false;     // that much play has passed: an interstitial may show
    eng::GameObject* ShowingAdPanel = nullptr;
    eng::Text* InterTimer = nullptr;

    void Start() override;
    void Update() override;

    // Whether an interstitial may show now.
    bool InterstitialDue() const { return TotalTimer <= 0 || playSeconds() >= TotalTimer; }
    // The notice, right before an ad that will show; and away again.
    void ShowNotice(int seconds);
    void HideNotice();

    // Seconds of play since the last full-screen ad (or the start of the run).
    static double playSeconds();
    // A full-screen ad has closed: the count starts again.
    static void FullScreenAdClosed();
    // For tests: as if that much play had passed.
    static void SetPlaySeconds(double seconds);

private:
    void Publish();
};
