// The countdown notice before an interstitial, second by second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/TimerForInterAD.h"
#include "engine/Engine.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"

namespace {

// Plays a scene built in code at 60 frames a second and compares the countdown notice, read once
// per second, with an expected list. Play wires a LoadLevel, a hidden panel with its text and the
// timer into a fresh engine, steps it, and returns the readings with the timer's end mark and log
// line. The tests vary the total, the popup's span and the time scale.
constexpr double kDt = 1.0 / 60.0;

struct Countdown {
    std::vector<std::string> seen;  // the notice's text at each whole second, "" while hidden
    bool adShown = false;
    bool loggedEnd = false;
};

// Runs a timer of `total` seconds for `seconds`, with a popup up from `popupFrom` to
// `popupTo` (seconds), and reads the notice just after each whole second.
Countdown Play(int total, int seconds, double popupFrom = -1, double popupTo = -1, double scale = 1.0) {
    eng::Engine e;
    auto* loader = e.CreateObject("LoadLevel")->AddComponent<LoadLevel>();
    eng::GameObject* panel = e.CreateObject("ShowingAdPanel");
    panel->AddComponent<eng::RectTransform>();
    eng::GameObject* label = e.CreateObject("InterTimer", panel);
    label->AddComponent<eng::RectTransform>();
    auto* text = label->AddComponent<eng::Text>();
    // The notice starts hidden, so a reading stays "" until the timer itself turns the panel on.
    panel->SetActive(false);
    auto* timer = e.CreateObject("TimerForInterAD")->AddComponent<TimerForInterAD>();
    timer->TotalTimer = total;
    timer->ShowingAdPanel = panel;
    timer->InterTimer = text;
    Countdown r;
    int frame = 0;
    for (int s = 1; s <= seconds; ++s) {
        // The frame count carries over from one second to the next. Three extra frames put the
        // reading just past the second: for s = 1, frames 0 to 62 have run, about 1.05 s.
        for (; frame < static_cast<int>(s / kDt) + 3; ++frame) {
            double t = frame * kDt;
            // With the default span of -1 to -1 this is false on each frame, so no popup is up.
            loader->CheckForPopUp = t >= popupFrom && t < popupTo;
            e.Step(kDt);
            // After the scene's start, which sets the time scale back to 1.
            if (frame == 0) e.setTimeScale(scale);
        }
        r.seen.push_back(panel->activeSelf() ? text->text : "");
    }
    r.adShown = timer->AdShown;
    r.loggedEnd = e.log().Contains("TrueRemoteConfig");
    return r;
}

const std::string kIn = "Showing Ad in ";

TEST(TimerForInterAD, TotalZeroNeverShowsTheNotice) {
    Countdown r = Play(0, 8);
    EXPECT_EQ(r.seen, std::vector<std::string>(8, ""));
    EXPECT_FALSE(r.adShown);
}

TEST(TimerForInterAD, ShortTotalCountsFromFiveAndHidesAfterTotalPlusOne) {
    Countdown r = Play(3, 5);
    EXPECT_EQ(r.seen, (std::vector<std::string>{kIn + "5", kIn + "4", kIn + "3", "", ""}));
    EXPECT_TRUE(r.adShown);
    EXPECT_TRUE(r.loggedEnd);
}

TEST(TimerForInterAD, LongTotalShowsTheLastSixSeconds) {
    Countdown r = Play(8, 10);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"", "", kIn + "5", kIn + "4", kIn + "3", kIn + "2", kIn + "1", kIn + "0", "",
                                                ""}));
    EXPECT_TRUE(r.adShown);
}

TEST(TimerForInterAD, APopupFreezesTheTextAndOneAtTheEndLeavesTheMarkUnset) {
    Countdown frozen = Play(8, 10, 3.5, 5.5);
    // The popup covers the readings at 4 and 5, which repeat "5", and the count resumes with "4"
    // at 6. The hiding is not put off: the notice is gone at 9, as without a popup, so "1" and "0"
    // are not seen.
    EXPECT_EQ(frozen.seen, (std::vector<std::string>{"", "", kIn + "5", kIn + "5", kIn + "5", kIn + "4", kIn + "3", kIn + "2",
                                                     "", ""}));
    EXPECT_TRUE(frozen.adShown);
    // A total of 3 ends by the reading at 4 s, inside this popup's span, so neither the mark nor
    // the log line appears.
    Countdown atEnd = Play(3, 5, 3.5, 10.0);
    EXPECT_FALSE(atEnd.adShown);
    EXPECT_FALSE(atEnd.loggedEnd);
}

TEST(TimerForInterAD, APausedGameStopsTheCount) {
    Countdown r = Play(3, 6, -1, -1, 0.0);
    EXPECT_EQ(r.seen, std::vector<std::string>(6, ""));
    EXPECT_FALSE(r.adShown);
}

}  // namespace
