// What the engine tells a window about its frames: whether anything a player can see may
// have changed since the last look, and how long until the next routine, timed call or
// tween is due, so that a window at rest can sleep until then and draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/ChangeWatch.h"
#include "engine/Effects.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "tests/engine/HookLog.h"

namespace change_watch_test {

namespace {

using tl_test::EngineTest;
using tl_test::Recorder;

// Builds a small scene of a scripted actor, a label on a canvas and a particle system not yet
// started, lets it settle, and gives every test a watch with nothing left to report. Look() steps
// the engine one frame and then asks the watch, whose answer covers what happened since it was
// last asked. A "changed" therefore proves something only when the look before it said
// "unchanged". The timer test leaves the watch alone and reads the engine's countdown between
// steps instead.
class ChangeWatchTest : public EngineTest {
protected:
    void SetUp() override {
        actor = Make("Actor");
        actor->logFrames = false;
        eng::GameObject* canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<eng::RectTransform>()->Stretch();
        eng::GameObject* label = engine.CreateObject("Label", canvas);
        label->AddComponent<eng::RectTransform>();
        text = label->AddComponent<eng::Text>();
        text->text = "3 lives";
        effect = engine.CreateObject("Smoke")->AddComponent<eng::ParticleSystem>();
        Steps(2);
        // The answer is dropped on purpose: asking uses up the changes that building the scene
        // caused, which the next look would otherwise report.
        watch.Changed(engine);
        ASSERT_FALSE(Look()) << "the scene was set up and has come to rest";
    }
    // One frame, then a look.
    bool Look() {
        engine.Step(kDt);
        return watch.Changed(engine);
    }

    eng::ChangeWatch watch;
    Recorder* actor = nullptr;
    eng::Text* text = nullptr;
    eng::ParticleSystem* effect = nullptr;
};

TEST_F(ChangeWatchTest, AFrameAtRestSaysNothingChangedFrameAfterFrame) {
    for (int i = 0; i < 120; ++i) ASSERT_FALSE(Look()) << "frame " << frame();
}

// What per-frame handlers change with nothing else happening, each on its own: the look
// after says "changed", and the one after that "nothing" again.
TEST_F(ChangeWatchTest, EachChangeAPerFrameHandlerMakesOnItsOwnIsSeen) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a text", [&] { text->text = "2 lives"; }},
        {"a text's colour", [&] { text->color.a = 0.5f; }},
        {"an object moved", [&] { actor->transform().setLocalPosition(actor->transform().localPosition() + glm::vec3(0.01f, 0.0f, 0.0f)); }},
        {"an object turned", [&] { actor->transform().setLocalEulerAngles({0.0f, 1.0f, 0.0f}); }},
        {"a widget moved", [&] { text->GetComponent<eng::RectTransform>()->anchoredPosition.y += 1.0f; }},
        {"an effect started", [&] { effect->Play(); }},
        {"the camera moved", [&] { engine.camera().center.x += 0.5f; }},
    };
    for (const auto& [what, change] : cases) {
        // The handler removes itself after one run. Left in place, a relative change such as the
        // widget's y += 1 would happen again in the next frame, and the second look could not come
        // back false.
        actor->onUpdate = [&](Recorder& self) {
            change();
            self.onUpdate = nullptr;
        };
        EXPECT_TRUE(Look()) << what;
        EXPECT_FALSE(Look()) << what << ", a frame later";
    }
}

TEST_F(ChangeWatchTest, HappeningsTheEngineSeesAreChanges) {
    // These run between frames, so the step inside Look() is what takes up queued input and posted
    // work. Order matters for the panel: it has to be closed before opening it is a change.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a tap", [&] { engine.QueueTap({540.0f, 1200.0f}); }},
        {"a key", [&] { engine.QueueKey('m'); }},
        {"an object made", [&] { engine.CreateObject("Spawned"); }},
        {"a panel closed", [&] { text->gameObject()->SetActive(false); }},
        {"a panel opened", [&] { text->gameObject()->SetActive(true); }},
        {"a timed call", [&] { actor->Invoke("Soon", 0.0, [] {}); }},
        {"posted work", [&] { engine.Post([] {}); }},
    };
    for (const auto& [what, happen] : cases) {
        happen();
        EXPECT_TRUE(Look()) << what;
        EXPECT_FALSE(Look()) << what << ", a frame later";
    }
    // A tween is a change on every frame it runs.
    eng::Tween::moveX(actor->gameObject(), 3.0f, 0.1f);
    // At 60 frames a second, 0.1 s is six frames.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Look()) << "tween frame " << i;
    Steps(2);
    // Uses up whatever the tween's last frames changed, so the look below covers only a frame
    // after its end.
    watch.Changed(engine);
    EXPECT_FALSE(Look()) << "the tween has ended";
}

TEST_F(ChangeWatchTest, TimeToTheNextTimerFollowsTheClockTheWaitIsOn) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(engine.SecondsToNextTimer(), inf) << "nothing waits";
    actor->Invoke("Later", 1.5, [] {});
    EXPECT_NEAR(engine.SecondsToNextTimer(), 1.5, 1e-9);
    Steps(30);
    EXPECT_NEAR(engine.SecondsToNextTimer(), 1.0, 1e-9) << "half a second later";
    engine.setTimeScale(0.5);
    // One second of game time is left, and at half speed it takes 1.0 / 0.5 = 2 real seconds.
    EXPECT_NEAR(engine.SecondsToNextTimer(), 2.0, 1e-9) << "game time at half speed";
    engine.setTimeScale(0.0);
    EXPECT_EQ(engine.SecondsToNextTimer(), inf) << "paused, game-time waits are never due";
    actor->StartCoroutine(tl_test::WaitRealThenLog(actor, 0.75, "real"));
    EXPECT_NEAR(engine.SecondsToNextTimer(), 0.75, 1e-9) << "real time runs on in a pause";
    engine.setTimeScale(1.0);
    actor->StartCoroutine(tl_test::WaitGameThenLog(actor, 0.25, "game"));
    EXPECT_NEAR(engine.SecondsToNextTimer(), 0.25, 1e-9) << "the earliest of them";
    // Fifteen frames are 0.25 s: the game wait ends, the real one has 0.75 - 0.25 = 0.5 left and
    // the Invoke 0.75.
    Steps(15);
    EXPECT_NEAR(engine.SecondsToNextTimer(), 0.5, 1e-9) << "the routine has run; the real-time one is next";
    actor->StartCoroutine(tl_test::EveryFrame(actor, "poll", 2));
    EXPECT_EQ(engine.SecondsToNextTimer(), 0.0) << "a routine waiting for the next frame";
    // Lets the polling routine finish, so that the zero below can come only from the tween.
    Steps(3);
    eng::Tween::moveX(actor->gameObject(), 3.0f, 1.0f).setDelay(0.5f);
    // Zero, not 0.5: a tween counts as due at once even while its delay is still running.
    EXPECT_EQ(engine.SecondsToNextTimer(), 0.0) << "a tween under way";
}

}  // namespace

}  // namespace change_watch_test
