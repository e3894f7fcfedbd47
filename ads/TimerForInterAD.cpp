/*
 * Runs the countdown as one coroutine that wakes once a second, updates the notice and finally
 * sets AdShown unless a popup is up.
 */
#include "ads/TimerForInterAD.h"

#include <string>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"

namespace {

bool PopupUp() { return LoadLevel::instance && LoadLevel::instance->CheckForPopUp; }

}  // namespace

void TimerForInterAD::Start() {
    AdShown = false;
    totalTimerForAd = 0;
    StartCoroutine("RemoteConfigTimer", RemoteConfigTimer());
}

eng::Routine TimerForInterAD::RemoteConfigTimer() {
    int countdown = 6;
    bool latch = false;
    if (AdShown || TotalTimer == 0) co_return;
    while (totalTimerForAd != TotalTimer + 1) {
        ++totalTimerForAd;
        co_await eng::WaitForSeconds{1.0};
        if (PopupUp()) continue;
        // With TotalTimer 30 the notice starts at count 25 reading 5 and reaches 0 at count 30. A
        // popup skips this part while the count goes on, so the text then lags behind.
        if (totalTimerForAd >= TotalTimer - 5) latch = true;
        if (latch) {
            if (ShowingAdPanel) ShowingAdPanel->SetActive(true);
            --countdown;
            if (InterTimer) InterTimer->text = "Showing Ad in " + std::to_string(countdown);
        }
    }
    if (ShowingAdPanel) ShowingAdPanel->SetActive(false);
    if (!AdShown && !PopupUp()) {
        eng::Debug::Log("TrueRemoteConfig");
        AdShown = true;
    }
}
