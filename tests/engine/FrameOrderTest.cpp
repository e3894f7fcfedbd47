// The order of one frame and the timing of waits, read back from the hooks a recording
// component receives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Tween.h"
#include "engine/Ui.h"
#include "tests/engine/HookLog.h"

namespace frame_order_test {

namespace {

using tl_test::EngineTest;
using tl_test::HookLog;
using tl_test::Recorder;

using FrameOrder = EngineTest;

TEST_F(FrameOrder, StartRunsOnceBeforeTheFirstUpdateInCreationOrder) {
    Make("A");
    Make("B");
    Steps(2);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "0 A.Awake", "0 A.OnEnable", "0 B.Awake", "0 B.OnEnable",  //
                              "1 A.Start", "1 B.Start", "1 A.Update", "1 B.Update", "1 A.LateUpdate", "1 B.LateUpdate",
                              "2 A.Update", "2 B.Update", "2 A.LateUpdate", "2 B.LateUpdate"}));
}

// Made by a Start: started in the same pass. Made by an Update: started next frame.
TEST_F(FrameOrder, ComponentsMadeDuringAFrameStartBeforeTheirFirstUpdate) {
    Recorder* a = Make("A");
    a->onStart = [this](Recorder&) { Make("Early"); };
    a->onUpdate = [this](Recorder& self) {
        Make("Late");
        self.onUpdate = nullptr;
    };
    Steps(2);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "0 A.Awake", "0 A.OnEnable", "1 A.Start", "1 Early.Awake", "1 Early.OnEnable",
                              "1 Early.Start", "1 A.Update", "1 Late.Awake", "1 Late.OnEnable", "1 Early.Update",
                              "1 A.LateUpdate", "1 Early.LateUpdate", "2 Late.Start", "2 A.Update", "2 Early.Update",
                              "2 Late.Update", "2 A.LateUpdate", "2 Early.LateUpdate", "2 Late.LateUpdate"}));
}

// One frame touches every step once: Start, a tap on a button, Update, a routine, a timed
// call, a tween's completion, LateUpdate, a destruction, a scene load and posted work.
TEST_F(FrameOrder, EveryStepOfAFrameRunsInTheDocumentedOrder) {
    engine.RegisterScene(0, {"Next", [this](eng::Engine&) { Make("Scene"); }});
    Recorder* a = Make("A");
    a->logFrames = false;
    engine.DontDestroyOnLoad(a->gameObject());
    Recorder* b = nullptr;

    eng::GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* button = engine.CreateObject("Button", canvas);
    button->AddComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 200});
    button->AddComponent<eng::Image>();
    button->AddComponent<eng::Button>()->AddListener([a] { a->Rec("click"); });

    a->onStart = [](Recorder& self) {
        self.StartCoroutine(tl_test::EveryFrame(&self, "routine", 1));
        self.Invoke("Call", 0.0, [&self] { self.Rec("invoke"); });
        eng::Tween::delayedCall(static_cast<float>(kDt), [&self] { self.Rec("tween"); });
    };
    a->onUpdate = [&](Recorder&) {
        if (frame() == 1) {
            b = Make("B");
        } else if (frame() == 2) {
            eng::Destroy(b->gameObject());
            engine.LoadScene(0);
            engine.Post([a] { a->Rec("posted"); });
        }
    };
    Steps(1);
    log.Take();
    engine.QueueTap({540.0f, 1200.0f});
    Steps(1);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"2 B.Start", "2 A.click", "2 B.Update", "2 A.routine", "2 A.invoke",
                                                    "2 A.tween", "2 B.LateUpdate", "2 B.OnDisable", "2 B.OnDestroy",
                                                    "2 Scene.Awake", "2 Scene.OnEnable", "2 A.posted"}));
}

enum class Waiter { GameWait, RealWait, Invoke, DelayedCall, TweenEnd };

const char* Name(Waiter w) {
    switch (w) {
        case Waiter::GameWait: return "game-time wait";
        case Waiter::RealWait: return "real-time wait";
        case Waiter::Invoke: return "timed call";
        case Waiter::DelayedCall: return "delayed call";
        case Waiter::TweenEnd: return "tween completion";
    }
    return "";
}

// Everything that waits t seconds from frame n ends in the first later frame whose clock
// reaches start + t, with the rounding of summed deltas forgiven.
TEST(FrameWaits, EndInTheFirstFrameWhoseClockReachesTheEnd) {
    struct Case {
        double dt;
        double seconds;
        int frames;  // after the frame the wait began in
    };
    const Case cases[] = {
        {1.0 / 60, 0.2, 12},  // 12 x 1/60 sums to a hair under 0.2
        {0.03, 0.2, 7},       // 0.18 is short, 0.21 is past
        {1.0 / 60, 0.0, 1},   // never in the frame it began (tweens aside, below)
        {0.1, 0.3, 3},
        {1.0 / 30, 0.1, 3},
        {1.0 / 60, 0.5, 30},
        {0.02, 1.0, 50},
    };
    for (Waiter w : {Waiter::GameWait, Waiter::RealWait, Waiter::Invoke, Waiter::DelayedCall, Waiter::TweenEnd}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(w)) + ", dt " + std::to_string(c.dt) + ", " + std::to_string(c.seconds) + " s");
            HookLog log;
            eng::Engine engine;
            auto* r = engine.CreateObject("R")->AddComponent<Recorder>(log, "R");
            r->logFrames = false;
            std::int64_t began = -1;
            r->onStart = [&](Recorder& self) {
                began = engine.time().frameCount;
                switch (w) {
                    case Waiter::GameWait: self.StartCoroutine(tl_test::WaitGameThenLog(&self, c.seconds, "done")); break;
                    case Waiter::RealWait: self.StartCoroutine(tl_test::WaitRealThenLog(&self, c.seconds, "done")); break;
                    case Waiter::Invoke: self.Invoke("Done", c.seconds, [&self] { self.Rec("done"); }); break;
                    case Waiter::DelayedCall:
                        eng::Tween::delayedCall(static_cast<float>(c.seconds), [&self] { self.Rec("done"); });
                        break;
                    case Waiter::TweenEnd:
                        eng::Tween::moveX(self.gameObject(), 1.0f, static_cast<float>(c.seconds)).setOnComplete([&self] {
                            self.Rec("done");
                        });
                        break;
                }
            };
            for (int i = 0; i < c.frames + 5; ++i) engine.Step(c.dt);
            // A tween of no length lands at the tweens' step of the frame it is made in.
            const bool tween = w == Waiter::DelayedCall || w == Waiter::TweenEnd;
            const int frames = tween && c.seconds == 0.0 ? 0 : c.frames;
            ASSERT_EQ(log.Only("done").size(), 1u);
            EXPECT_EQ(log.Only("done")[0], std::to_string(began + frames) + " R.done");
        }
    }
}

TEST_F(FrameOrder, NextFrameResumesExactlyOneFrameLater) {
    Recorder* r = Make("R");
    r->logFrames = false;
    r->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::EveryFrame(&self, "tick", 3)); };
    Steps(6);
    EXPECT_EQ(log.Only("tick"), (std::vector<std::string>{"2 R.tick", "3 R.tick", "4 R.tick"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

// A began its wait in frame 2, B in frame 1; both end in frame 3, and B goes first
// although A was created first and updates first.
TEST_F(FrameOrder, RoutinesResumeInTheOrderTheyBeganToWait) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    a->logFrames = b->logFrames = false;
    a->onUpdate = [this](Recorder& self) {
        if (frame() == 2) self.StartCoroutine(tl_test::WaitGameThenLog(&self, kDt, "resumed"));
    };
    b->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::WaitGameThenLog(&self, 2 * kDt, "resumed")); };
    Steps(4);
    EXPECT_EQ(log.Only("resumed"), (std::vector<std::string>{"3 B.resumed", "3 A.resumed"}));
}

eng::Routine Inner(Recorder* r) {
    r->Rec("inner begins");
    co_await eng::NextFrame{};
    r->Rec("inner resumes");
}

eng::Routine Outer(Recorder* r) {
    co_await eng::NextFrame{};
    r->Rec("outer resumes");
    r->StartCoroutine(Inner(r));
    r->Rec("outer goes on");
    co_await eng::NextFrame{};
    r->Rec("outer ends");
}

// A routine started by a routine runs to its first wait at once and is not picked up
// again by the pass that is resuming its parent.
TEST_F(FrameOrder, RoutineStartedInsideARoutineWaitsLikeAnyOther) {
    Recorder* r = Make("R");
    r->logFrames = false;
    r->onStart = [](Recorder& self) { self.StartCoroutine(Outer(&self)); };
    Steps(4);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"0 R.Awake", "0 R.OnEnable", "1 R.Start", "2 R.outer resumes",
                                                    "2 R.inner begins", "2 R.outer goes on", "3 R.inner resumes",
                                                    "3 R.outer ends"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

// While the time scale is 0 game time stands still, and with it everything that counts it;
// real-time waits and tweens go on.
TEST_F(FrameOrder, TimeScaleZeroFreezesGameTimeOnly) {
    Recorder* r = Make("R");
    r->logFrames = false;
    eng::GameObject* gameMover = engine.CreateObject("GameMover");
    eng::GameObject* realMover = engine.CreateObject("RealMover");
    r->onStart = [&](Recorder& self) {
        self.StartCoroutine(tl_test::WaitGameThenLog(&self, 0.1, "game wait"));
        self.StartCoroutine(tl_test::WaitRealThenLog(&self, 0.1, "real wait"));
        self.Invoke("Call", 0.1, [&self] { self.Rec("invoke"); });
        eng::Tween::delayedCall(0.1f, [&self] { self.Rec("game delayed call"); });
        eng::Tween::delayedCall(0.1f, [&self] { self.Rec("real delayed call"); }).setIgnoreTimeScale(true);
        eng::Tween::moveX(gameMover, 1.0f, 0.1f).setOnComplete([&self] { self.Rec("game tween"); });
        eng::Tween::moveX(realMover, 1.0f, 0.1f).setIgnoreTimeScale(true).setOnComplete([&self] { self.Rec("real tween"); });
    };
    Steps(1);
    engine.setTimeScale(0.0);
    const double pausedAt = engine.time().time;
    Steps(60);
    EXPECT_EQ(engine.time().time, pausedAt);
    EXPECT_EQ(engine.time().deltaTime, 0.0);
    EXPECT_DOUBLE_EQ(engine.time().unscaledDeltaTime, kDt);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"0 R.Awake", "0 R.OnEnable", "1 R.Start", "7 R.real wait",
                                                    "7 R.real delayed call", "7 R.real tween"}));
    EXPECT_FLOAT_EQ(realMover->transform.position().x, 1.0f);
    EXPECT_EQ(gameMover->transform.position().x, 0.0f);

    engine.setTimeScale(1.0);
    Steps(6);
    for (const char* what : {"game wait", "invoke", "game delayed call", "game tween"})
        EXPECT_TRUE(log.Has("67 R." + std::string(what))) << what;
    EXPECT_FLOAT_EQ(gameMover->transform.position().x, 1.0f);
}

// The Update pass calls only what is on, and a switch during the pass follows the walk in
// creation order: one switched on behind the running component waits for the next frame,
// one switched on ahead of it is called, one switched off ahead of it is not.
TEST_F(FrameOrder, SwitchesDuringTheUpdatePassFollowCreationOrder) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Recorder* c = Make("C");
    Recorder* d = Make("D");
    Recorder* e = Make("E");
    Steps(1);
    a->setEnabled(false);
    e->setEnabled(false);
    int pass = 0;
    b->onUpdate = [&](Recorder&) {
        if (++pass != 1) return;
        a->setEnabled(true);
        c->setEnabled(false);
        d->gameObject()->SetActive(false);
        d->gameObject()->SetActive(true);
        e->setEnabled(true);
    };
    log.Take();
    Steps(2);
    EXPECT_EQ(log.Only(".Update"), (std::vector<std::string>{"2 B.Update", "2 D.Update", "2 E.Update",  //
                                                            "3 A.Update", "3 B.Update", "3 D.Update", "3 E.Update"}));
}

}  // namespace

}  // namespace frame_order_test
