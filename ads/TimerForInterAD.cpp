/*
 * Counts the seconds of play since a full-screen ad last closed and decides from them whether an
 * interstitial is due. Update adds the frame's time unless a popup is up, then Publish copies the
 * result into the public fields.
 */
#include "ads/TimerForInterAD.h"

#include <cmath>
#include <string>

#include "core/RunningLevel.h"
#include "engine/EngineLocal.h"
#include "engine/Log.h"
#include "engine/Statics.h"
#include "engine/Ui.h"

namespace {

// One count per game: it outlives the level scene, which is built again for every level.
eng::EngineLocal<double> g_play;

bool PopupUp() { return RunningLevel::Get().popupUp(); }

}  // namespace

double TimerForInterAD::playSeconds() { return g_play.value(); }
void TimerForInterAD::FullScreenAdClosed() { g_play.value() = 0.0; }
void TimerForInterAD::SetPlaySeconds(double seconds) { g_play.value() = seconds; }

void TimerForInterAD::Start() {
    HideNotice();
    // Fills the fields from the count carried over, before the first Update.
    Publish();
}

void TimerForInterAD::Update() {
    if (!PopupUp()) g_play.value() += eng::Time::deltaTime();
    Publish();
}

void TimerForInterAD::Publish() {
    const double play = g_play.value();
    // Capped before the cast, since converting a double beyond int's range is undefined; 59.9
    // gives 59.
    totalTimerForAd = play >= 2147483647.0 ? 2147483647 : static_cast<int>(std::floor(play));
    AdShown = InterstitialDue();
}

void TimerForInterAD::ShowNotice(int seconds) {
    if (ShowingAdPanel) ShowingAdPanel->SetActive(true);
    if (InterTimer) InterTimer->text = "Showing Ad in " + std::to_string(seconds);
}

void TimerForInterAD::HideNotice() {
    if (ShowingAdPanel) ShowingAdPanel->SetActive(false);
}
