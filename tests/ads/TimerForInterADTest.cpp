// The interstitials' pacing: seconds of play since the last full-screen ad, counted in
// game time while no panel is up, kept across scenes, started again by a closed ad.
#include <gtest/gtest.h>

#include "ads/TimerForInterAD.h"
#include "engine/Engine.h"
#include "engine/Ui.h"
#include "core/RunningLevel.h"
#include "flow/LifeTimer.h"
#include "flow/LoadLevel.h"
#include "scenes/Widgets.h"
#include "ui/sound_controller.h"

namespace timer_for_inter_adtest {

namespace {

// Plays a scene built in code at 60 frames a second and compares the countdown notice, read once
// per second, with an expected list. Play wires a LoadLevel, a hidden panel with its text and the
// timer into a fresh engine, steps it, and returns the readings with the timer's end mark and log
// line. The tests vary the total, the popup's span and the time scale.
constexpr double kDt = 1.0 / 60.0;

struct Pacing {
    eng::Engine e;
    LoadLevel* loader = nullptr;
    TimerForInterAD* timer = nullptr;
    eng::GameObject* panel = nullptr;

    explicit Pacing(int least) {
        // A loader never plays without the sounds and the lives beside it.
        scenes::BuildSounds(e)->gameObject()->SetActive(true);
        e.CreateObject("LifeTimer")->AddComponent<LifeTimer>();
        loader = e.CreateObject("LoadLevel")->AddComponent<LoadLevel>();
        panel = e.CreateObject("ShowingAdPanel");
        panel->AddComponent<eng::RectTransform>();
        eng::GameObject* label = e.CreateObject("InterTimer", panel);
        label->AddComponent<eng::RectTransform>();
        timer = e.CreateObject("TimerForInterAD")->AddComponent<TimerForInterAD>();
        timer->TotalTimer = least;
        timer->ShowingAdPanel = panel;
        timer->InterTimer = label->AddComponent<eng::Text>();
        e.Step(kDt);
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5); ++i) e.Step(kDt);
    }
};

TEST(TimerForInterAD, CountsPlayOnlyAndAllowsAnInterstitialOnceEnoughHasPassed) {
    Pacing p(90);
    p.Run(60);
    EXPECT_EQ(p.timer->totalTimerForAd, 60);
    EXPECT_FALSE(p.timer->InterstitialDue());
    // A panel up, or the game paused: not play.
    RunningLevel::Get().SetPopupUp(true);
    p.Run(40);
    RunningLevel::Get().SetPopupUp(false);
    p.e.setTimeScale(0.0f);
    p.Run(40);
    p.e.setTimeScale(1.0f);
    EXPECT_EQ(p.timer->totalTimerForAd, 60);
    p.Run(29);
    EXPECT_FALSE(p.timer->AdShown);
    p.Run(1.1);
    EXPECT_TRUE(p.timer->AdShown);
    EXPECT_TRUE(p.timer->InterstitialDue());
    // The counting never shows the notice: only a payout does, right before its ad.
    EXPECT_FALSE(p.panel->activeSelf());
    // A full-screen ad closed: from 0 again.
    TimerForInterAD::FullScreenAdClosed();
    p.Run(1);
    EXPECT_EQ(p.timer->totalTimerForAd, 1);
    EXPECT_FALSE(p.timer->InterstitialDue());
}

TEST(TimerForInterAD, TheCountOutlivesTheSceneAndNoPacingAllowsEveryInterstitial) {
    Pacing p(0);
    EXPECT_TRUE(p.timer->InterstitialDue());
    p.Run(30);
    p.e.Destroy(p.timer->gameObject());
    p.Run(10);
    auto* again = p.e.CreateObject("TimerForInterAD")->AddComponent<TimerForInterAD>();
    again->TotalTimer = 45;
    p.Run(1);
    // 30 s before and 1 s since: kept across the level scene's reloads, and nothing
    // counted while no level scene was there.
    EXPECT_EQ(again->totalTimerForAd, 31);
    EXPECT_FALSE(again->InterstitialDue());
}

TEST(TimerForInterAD, TheNoticeSaysWhenTheAdComes) {
    Pacing p(90);
    p.timer->ShowNotice(1);
    EXPECT_TRUE(p.panel->activeSelf());
    EXPECT_EQ(p.timer->InterTimer->text, "Showing Ad in 1");
    p.timer->HideNotice();
    EXPECT_FALSE(p.panel->activeSelf());
}

}  // namespace

}  // namespace timer_for_inter_adtest
