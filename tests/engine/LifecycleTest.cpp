// Lifecycle of objects, components and routines: activation, destruction and handles,
// routines that end with their object, scenes and kept objects, timed calls by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Tween.h"
#include "tests/engine/HookLog.h"

namespace lifecycle_test {

namespace {

using tl_test::EngineTest;
using tl_test::HookLog;
using tl_test::Recorder;

using Lifecycle = EngineTest;

TEST_F(Lifecycle, ComponentOnAnInactiveObjectWakesWhenTheObjectIsActivated) {
    eng::GameObject* g = engine.CreateObject("G");
    // Switched off before the component is added, so that adding it has no active object to wake
    // it on.
    g->SetActive(false);
    g->AddComponent<Recorder>(log, "G");
    Steps(2);
    EXPECT_TRUE(log.lines.empty());
    g->SetActive(true);
    Steps(1);
    // Awake and OnEnable run inside SetActive, between two frames, so they carry the number of the
    // last finished frame, 2. Start waits for the next Step, just as it does for a newly made
    // component.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"2 G.Awake", "2 G.OnEnable", "3 G.Start", "3 G.Update",
                                                    "3 G.LateUpdate"}));
}

// Deactivating a parent ends the routines of its components and its children's; coming
// back runs OnEnable only, and the routines stay ended.
TEST_F(Lifecycle, DeactivationEndsRoutinesAndReactivationRunsOnlyOnEnable) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->gameObject());
    for (Recorder* r : {parent, child}) {
        r->logFrames = false;
        // EveryFrame without a count goes on for 2^30 frames, so a drop in the routine count can
        // only come from the engine ending it.
        r->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::EveryFrame(&self, "tick")); };
    }
    Steps(2);
    EXPECT_EQ(engine.routineCount(), 2u);
    log.Take();
    parent->gameObject()->SetActive(false);
    // Checked before any Step: the routines end inside SetActive, not at the next frame.
    EXPECT_EQ(engine.routineCount(), 0u);
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    Steps(3);
    parent->gameObject()->SetActive(true);
    Steps(1);
    // Frames 3 to 5 pass while both are off, and frame 6 runs after they are back. No tick or
    // Start line from frame 6 shows that the routines stayed ended and that Start is not run a
    // second time.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"2 P.OnDisable", "2 C.OnDisable", "5 P.OnEnable", "5 C.OnEnable"}));
}

// Switching a component off stops its per-frame hooks; its routines go on.
TEST_F(Lifecycle, DisabledComponentKeepsItsRoutines) {
    Recorder* r = Make("R");
    r->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::EveryFrame(&self, "tick")); };
    Steps(1);
    r->setEnabled(false);
    Steps(1);
    r->setEnabled(true);
    // Frame 2 has a tick but no Update or LateUpdate, which is the whole difference between
    // switching off a component and deactivating its object. Both switches call their hook at
    // once, so OnDisable still reads frame 1.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"0 R.Awake", "0 R.OnEnable", "1 R.Start", "1 R.Update",
                                                    "1 R.LateUpdate", "1 R.OnDisable", "2 R.tick", "2 R.OnEnable"}));
}

// Moving an object under an inactive parent deactivates it and everything below it.
TEST_F(Lifecycle, ReparentingFollowsTheNewParentsActivation) {
    Recorder* hidden = Make("Hidden");
    hidden->gameObject()->SetActive(false);
    // With nothing on the mover itself, the change has to pass through it to reach the component
    // one level further down.
    eng::GameObject* mover = engine.CreateObject("Mover");  // no components of its own
    Recorder* below = Make("Below", mover);
    below->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::EveryFrame(&self, "tick")); };
    below->logFrames = false;
    Steps(1);
    log.Take();

    mover->transform.SetParent(&hidden->transform());
    // Nobody called SetActive on this object or on the mover; the inactive parent above them is
    // enough.
    EXPECT_FALSE(below->isActiveAndEnabled());
    EXPECT_EQ(engine.routineCount(), 0u);
    Steps(1);
    // A null parent makes the mover a root again. Its own switch was on throughout, so it becomes
    // active without a SetActive.
    mover->transform.SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"1 Below.OnDisable", "2 Below.OnEnable"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesReadEmpty) {
    Recorder* r = Make("R");
    eng::Ref<eng::GameObject> obj = r->gameObject();
    eng::Ref<Recorder> comp = r;
    // Destroying from inside Update shows the time in between: the object is marked, searches
    // already pass over it, and handles still reach it until the sweep at the end of the same
    // frame.
    r->onUpdate = [&](Recorder& self) {
        eng::Destroy(self.gameObject());
        EXPECT_TRUE(self.gameObject()->destroyPending());
        EXPECT_TRUE(obj);  // still answers until the end of the frame
        EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
        self.onUpdate = nullptr;
    };
    Steps(1);
    // LateUpdate still comes after the Destroy made in Update; OnDisable and OnDestroy follow in
    // the sweep.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"0 R.Awake", "0 R.OnEnable", "1 R.Start", "1 R.Update",
                                                    "1 R.LateUpdate", "1 R.OnDisable", "1 R.OnDestroy"}));
    EXPECT_FALSE(obj);
    // A handle to the component dies along with the object that owned it.
    EXPECT_FALSE(comp);
    EXPECT_TRUE(obj.stale());
    EXPECT_EQ(engine.Find("R"), nullptr);
    EXPECT_TRUE(engine.AllObjects().empty());
}

TEST_F(Lifecycle, ReusedSlotGetsANewGeneration) {
    eng::GameObject* first = engine.CreateObject("First");
    const std::uint32_t slot = first->slot();
    eng::Ref<eng::GameObject> old = first;
    engine.Destroy(first);
    // The slot is free only after the sweep at the end of this frame; an object made before it
    // could not take the slot over.
    Steps(1);
    eng::GameObject* second = engine.CreateObject("Second");
    ASSERT_EQ(second->slot(), slot);  // the point of the test: the slot is reused
    // The old handle names the same slot as the new object. Only the generation tells them apart;
    // without it, this would return Second.
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_FALSE(old == eng::Ref<eng::GameObject>(second));
    EXPECT_EQ(eng::Ref<eng::GameObject>(second).get(), second);
}

TEST_F(Lifecycle, DestroyingAParentDestroysItsChildren) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->gameObject());
    eng::Ref<Recorder> childRef = child;
    parent->logFrames = child->logFrames = false;
    Steps(1);
    log.Take();
    engine.Destroy(parent->gameObject());
    Steps(1);
    EXPECT_FALSE(childRef);
    // Only keeps the lines that end in the given text, so this counts one line for the parent and
    // one for the child.
    EXPECT_EQ(log.Only("OnDestroy").size(), 2u);
    EXPECT_TRUE(engine.AllObjects().empty());
}

// OnDestroy may destroy other objects (and itself again): each goes once, in this frame.
TEST_F(Lifecycle, DestroyCalledInsideOnDestroy) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Recorder* c = Make("C", b->gameObject());
    for (Recorder* r : {a, b, c}) r->logFrames = false;
    // A is already going when it destroys itself again, which must not bring a second OnDestroy. B
    // is untouched until now and has to join the sweep that is already running.
    a->onDestroy = [b](Recorder& self) {
        eng::Destroy(self.gameObject());
        eng::Destroy(b->gameObject());
    };
    // Runs while C goes because of B, so it asks again for a parent that is on its way out.
    c->onDestroy = [b](Recorder&) { eng::Destroy(b->gameObject()); };
    Steps(1);
    log.Take();
    engine.Destroy(a->gameObject());
    Steps(1);
    std::vector<std::string> destroyed = log.Only("OnDestroy");
    // C comes before B because children get their OnDestroy ahead of their parent. All three read
    // frame 2: what is destroyed during the sweep does not wait for the next frame.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"2 A.OnDestroy", "2 C.OnDestroy", "2 B.OnDestroy"}));
    EXPECT_TRUE(engine.AllObjects().empty());
}

// What OnDestroy starts would outlive its component: the engine must not keep it.
TEST_F(Lifecycle, RoutinesAndTimedCallsStartedInOnDestroyDoNotOutliveTheComponent) {
    Recorder* r = Make("R");
    r->logFrames = false;
    // Each of the three holds a reference to the component that is about to be freed, so running
    // any of them later would touch dead memory.
    r->onDestroy = [](Recorder& self) {
        self.StartCoroutine(tl_test::EveryFrame(&self, "tick"));
        self.Invoke("Late", 0.0, [&self] { self.Rec("late"); });
        self.InvokeRepeating("Again", 0.0, 0.01, [&self] { self.Rec("again"); });
    };
    Steps(1);
    engine.Destroy(r->gameObject());
    // The first of these frames sweeps the object; the other two give the zero-delay calls and the
    // tick a chance to show up if they were kept.
    Steps(3);
    EXPECT_EQ(engine.routineCount(), 0u);
    EXPECT_TRUE(log.Only("tick").empty());
    EXPECT_TRUE(log.Only("late").empty());
    EXPECT_TRUE(log.Only("again").empty());
}

TEST_F(Lifecycle, RemovedComponentGetsOnDestroyEvenIfItsObjectGoesTooInTheSameFrame) {
    Recorder* r = Make("R");
    r->logFrames = false;
    Steps(1);
    log.Take();
    // OnDisable runs right here, in frame 1, while OnDestroy waits for the sweep. The component
    // therefore still exists on the next line, where its object is looked up through it.
    eng::DestroyComponent(r);
    engine.Destroy(r->gameObject());
    Steps(1);
    // One line of each: the object's own destruction must not repeat OnDisable for a component
    // already removed, nor lose its OnDestroy.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"1 R.OnDisable", "2 R.OnDestroy"}));
}

// Using r after Destroy is fine up to the next wait, since the component goes only at the end of
// the frame. The second wait is never resumed.
eng::Routine DestroyOwnObject(Recorder* r) {
    co_await eng::NextFrame{};
    eng::Destroy(r->gameObject());
    r->Rec("after Destroy");  // the object lives to the end of the frame
    co_await eng::NextFrame{};
    r->Rec("never");
}

// SetActive ends this routine while its body is still running. The coroutine frame holds r, so it
// must stay allocated until the body reaches its next wait.
eng::Routine DeactivateOwnObject(Recorder* r) {
    co_await eng::NextFrame{};
    r->gameObject()->SetActive(false);
    r->Rec("after SetActive");  // the body runs on to its next wait
    co_await eng::WaitForSeconds{0.1};
    r->Rec("never");
}

// The name has to match the one given to StartCoroutine in the test below, or nothing would be
// stopped.
eng::Routine StopOwnRoutineByName(Recorder* r) {
    co_await eng::NextFrame{};
    r->StopCoroutine("self");
    r->Rec("after Stop");
    co_await eng::NextFrame{};
    r->Rec("never");
}

// A routine that ends its own object or itself from inside its body stops at its next wait
// and its frame is freed (run under the sanitizers to see no use after free).
TEST(LifecycleSelfEnding, RoutineThatEndsItselfMidBodyStopsCleanly) {
    struct Case {
        const char* name;
        eng::Routine (*body)(Recorder*);
        const char* afterLine;
        bool objectSurvives;
    };
    const Case cases[] = {
        {"destroys its object", DestroyOwnObject, "1 R.after Destroy", false},
        {"deactivates its object", DeactivateOwnObject, "1 R.after SetActive", true},
        {"stops itself by name", StopOwnRoutineByName, "1 R.after Stop", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the engine so that it is destroyed after it: the hooks called while the
        // engine shuts down still write here.
        HookLog log;
        eng::Engine engine;
        auto* r = engine.CreateObject("R")->AddComponent<Recorder>(log, "R");
        r->logFrames = false;
        eng::Ref<eng::GameObject> obj = r->gameObject();
        // Begun in frame 0, before the component's Start, so the first NextFrame resumes in frame
        // 1, the number each afterLine carries.
        r->StartCoroutine("self", c.body(r));
        // Twelve frames last 0.2 s, well past the 0.1 s wait in DeactivateOwnObject, so a routine
        // wrongly kept would have logged its last line by then.
        for (int i = 0; i < 12; ++i) engine.Step(1.0 / 60);
        EXPECT_TRUE(log.Has(c.afterLine));
        EXPECT_TRUE(log.Only("never").empty());
        EXPECT_EQ(engine.routineCount(), 0u);
        EXPECT_EQ(static_cast<bool>(obj), c.objectSurvives);
    }
}

TEST_F(Lifecycle, StoppingARoutineByNameLeavesTheOthersRunning) {
    Recorder* r = Make("R");
    r->logFrames = false;
    eng::RoutineId third;
    r->onStart = [&third](Recorder& self) {
        self.StartCoroutine("a", tl_test::EveryFrame(&self, "a"));
        self.StartCoroutine("b", tl_test::EveryFrame(&self, "b"));
        // Without a name, this one can be stopped singly only through the id that is returned.
        third = self.StartCoroutine(tl_test::EveryFrame(&self, "anonymous"));
    };
    Steps(2);
    r->StopCoroutine("a");
    // An unknown name is ignored and must not touch the two routines still running.
    r->StopCoroutine("no such routine");
    Steps(1);
    r->StopCoroutine(third);
    Steps(1);
    // The routines begin in frame 1 and first tick in frame 2. Stopping a after frame 2 leaves it
    // one line, stopping the unnamed one after frame 3 leaves it two, and b goes on to frame 4.
    EXPECT_EQ(log.Only("a"), (std::vector<std::string>{"2 R.a"}));
    EXPECT_EQ(log.Only("b"), (std::vector<std::string>{"2 R.b", "3 R.b", "4 R.b"}));
    EXPECT_EQ(log.Only("anonymous"), (std::vector<std::string>{"2 R.anonymous", "3 R.anonymous"}));
    r->StopAllCoroutines();
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Lifecycle, RoutineCannotStartOnAnInactiveObject) {
    Recorder* r = Make("R");
    r->gameObject()->SetActive(false);
    // A refused start returns an empty id and leaves a warning in the engine's log instead of
    // stopping the program.
    EXPECT_FALSE(r->StartCoroutine(tl_test::EveryFrame(r, "tick")));
    EXPECT_EQ(engine.routineCount(), 0u);
    ASSERT_FALSE(engine.log().Lines().empty());
    EXPECT_EQ(engine.log().Lines().back().level, eng::LogLevel::Warning);
}

// ---------------- scenes ----------------

class EngineScenes : public EngineTest {
protected:
    // Leaves each test in frame 1 with scene 0 active, Old and Kept started and an empty log. Old
    // has a wait and a timed call due in frame 61, Kept a wait due in frame 31, and the tests
    // count from there.
    void SetUp() override {
        engine.RegisterScene(0, {"First", [this](eng::Engine&) {
                                     Recorder* old = Make("Old");
                                     old->logFrames = false;
                                     old->onStart = [](Recorder& self) {
                                         self.StartCoroutine(tl_test::WaitGameThenLog(&self, 1.0, "old wait"));
                                         self.Invoke("Late", 1.0, [&self] { self.Rec("old invoke"); });
                                     };
                                 }});
        engine.RegisterScene(1, {"Second", [this](eng::Engine&) { Make("New")->logFrames = false; }});
        engine.LoadSceneImmediate(0);
        kept = Make("Kept");
        kept->logFrames = false;
        // Kept is made while scene 0 is active and would go with it on the next load without this
        // call.
        engine.DontDestroyOnLoad(kept->gameObject());
        kept->onStart = [](Recorder& self) { self.StartCoroutine(tl_test::WaitGameThenLog(&self, 0.5, "kept wait")); };
        Steps(1);
        log.Take();
    }
    Recorder* kept = nullptr;
};

// The background load is ready after a frame and waits at 0.9 until activation is allowed;
// then the old scene goes (its routines mid-wait with it) and the kept object stays.
TEST_F(EngineScenes, BackgroundLoadActivatesOnlyWhenAllowed) {
    eng::Ref<eng::GameObject> old = engine.Find("Old");
    auto op = engine.LoadSceneAsync(1);
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress, 0.0f);
    // Ends in frame 11, many frames after the load is ready, so only the closed switch can be
    // holding it back.
    Steps(10);
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(engine.activeSceneIndex(), 0);
    EXPECT_TRUE(old);

    op->allowSceneActivation = true;
    Steps(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1.0f);
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    EXPECT_EQ(engine.activeSceneName(), "Second");
    EXPECT_FALSE(old);
    EXPECT_TRUE(engine.Find("Kept"));
    EXPECT_TRUE(engine.Find("New"));
    // The old scene is fully gone before the new one is built, all within frame 12. Kept has no
    // line at all: a load does not switch it off and on again.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"12 Old.OnDisable", "12 Old.OnDestroy", "12 New.Awake",
                                                    "12 New.OnEnable"}));
    // Runs to frame 72, past frame 61 where Old's wait and timed call would have ended, so their
    // absence below means they were dropped.
    Steps(60);
    EXPECT_TRUE(log.Has("13 New.Start"));
    // The 0.5 s wait takes 30 frames from frame 1, and the load in frame 12 does not disturb it.
    EXPECT_TRUE(log.Has("31 Kept.kept wait"));
    EXPECT_TRUE(log.Only("old wait").empty());
    EXPECT_TRUE(log.Only("old invoke").empty());
    EXPECT_EQ(engine.routineCount(), 0u);
}

// Only one load is ever pending: a later one supersedes it, the superseded one reports
// done without replacing anything, and the scene is replaced once, by the latest request.
TEST_F(EngineScenes, ALaterLoadSupersedesAPendingOneWhichStillReportsDone) {
    int builds = 0;
    engine.RegisterScene(2, {"Third", [&](eng::Engine&) { ++builds; }});
    struct Case {
        const char* what;
        bool secondAsync;
    };
    // Both cases share one engine, so the second asks for scene 2 while it is already active;
    // loading the active scene again still builds it.
    for (const Case& c : {Case{"async then async", true}, Case{"async then load", false}}) {
        SCOPED_TRACE(c.what);
        builds = 0;
        auto first = engine.LoadSceneAsync(2);
        // Held back so that the first load is sure to be still pending when the next request
        // comes.
        first->allowSceneActivation = false;
        Steps(3);
        std::shared_ptr<eng::AsyncOperation> second;
        if (c.secondAsync) second = engine.LoadSceneAsync(2);
        else engine.LoadScene(2);
        // No Step lies between the second request and this check: the first operation is closed
        // inside the call that replaces it.
        EXPECT_TRUE(first->isDone) << "a superseded load does not leave its waiter hanging";
        EXPECT_TRUE(first->superseded);
        first->allowSceneActivation = true;  // too late: it will never activate
        Steps(3);
        EXPECT_EQ(builds, 1);
        // Null in the LoadScene case, which is given no operation to look at.
        if (second) {
            EXPECT_TRUE(second->isDone);
            EXPECT_FALSE(second->superseded);
        }
        EXPECT_EQ(engine.pendingAsyncLoad(), nullptr);
        Steps(5);
        EXPECT_EQ(builds, 1) << "the scene is replaced once";
    }
}

TEST_F(EngineScenes, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
    engine.LoadScene(1);
    EXPECT_TRUE(engine.Find("Old"));
    Steps(1);
    EXPECT_FALSE(engine.Find("Old"));
    EXPECT_TRUE(engine.Find("New"));
    EXPECT_TRUE(engine.Find("Kept"));
    engine.LoadScene(7);  // not in the build: refused, logged, the scene stays
    Steps(1);
    EXPECT_TRUE(engine.Find("New"));
    EXPECT_EQ(engine.log().Lines().back().level, eng::LogLevel::Error);
}

struct Marker : eng::Component {};
// Never added to an object, so that asking for it shows the answer when nothing matches.
struct Other : eng::Component {};

TEST_F(Lifecycle, FindObjectOfTypeSkipsInactiveAndDestroyedUnlessAsked) {
    eng::GameObject* hidden = engine.CreateObject("Hidden");
    hidden->SetActive(false);
    Marker* inactive = hidden->AddComponent<Marker>();
    Marker* dying = engine.CreateObject("Dying")->AddComponent<Marker>();
    Marker* live = engine.CreateObject("Live")->AddComponent<Marker>();
    engine.Destroy(dying->gameObject());
    EXPECT_EQ(engine.FindObjectOfType<Marker>(), live);
    // Hidden's marker comes first because it was created first; the search goes by creation order,
    // not by activity.
    EXPECT_EQ(engine.FindObjectOfType<Marker>(true), inactive);
    EXPECT_EQ(engine.FindObjectsOfType<Marker>().size(), 1u);
    // Asking for inactive ones too adds Hidden's marker but not Dying's: a pending destruction
    // hides a component from either kind of search.
    EXPECT_EQ(engine.FindObjectsOfType<Marker>(true).size(), 2u);
    EXPECT_EQ(engine.FindObjectOfType<Other>(), nullptr);
    EXPECT_EQ(engine.Find("Hidden"), nullptr);
    EXPECT_EQ(engine.FindIncludingInactive("Hidden"), hidden);
}

// ---------------- timed calls ----------------

TEST_F(Lifecycle, TimedCallsByNameCancelAndRunInDueOrder) {
    Recorder* r = Make("R");
    r->logFrames = false;
    Steps(1);
    log.Take();
    // Made latest first, so running in the order of creation would give a different log from
    // running by due time.
    r->Invoke("Late", 0.3, [r] { r->Rec("late"); });
    r->Invoke("Early", 0.1, [r] { r->Rec("early"); });
    r->Invoke("Tie", 0.1, [r] { r->Rec("tie"); });
    r->Invoke("Cancelled", 0.2, [r] { r->Rec("cancelled"); });
    EXPECT_TRUE(r->IsInvoking("Cancelled"));
    r->CancelInvoke("Cancelled");
    EXPECT_FALSE(r->IsInvoking("Cancelled"));
    EXPECT_TRUE(r->IsInvoking("Late"));
    engine.Step(0.5);  // all due in one frame: they run by due time, ties as made
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"2 R.early", "2 R.tie", "2 R.late"}));
    // A call that has run gives up its name.
    EXPECT_FALSE(r->IsInvoking("Late"));
}

TEST_F(Lifecycle, RepeatingCallKeepsItsCadenceAndCanCancelItself) {
    Recorder* r = Make("R");
    r->logFrames = false;
    Steps(1);
    int runs = 0;
    // Each due time is counted from the last due time, not from the frame that ran the call.
    // Counted from the frame, a run at 0.06 would be followed by one due at 0.11, which runs at
    // 0.12, then 0.18 and so on: 50 runs instead of 60.
    r->InvokeRepeating("Tick", 0.05, 0.05, [&] { ++runs; });
    Steps(100, 0.03);  // 3 s: due at 0.05, 0.10, ... 3.00 -> 60 runs, each in its own frame
    EXPECT_EQ(runs, 60);

    int left = 3;
    // Without a name it cancels all of the component's timed calls, here the Tick from above.
    r->CancelInvoke();
    r->InvokeRepeating("Countdown", 0.0, 0.0, [&] {
        // Cancels the call from inside its own run. Ten frames leave room for more than three
        // runs, and left would fall below 0 if the cancel did not hold.
        if (--left == 0) r->CancelInvoke("Countdown");
    });
    Steps(10);
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(r->IsInvoking("Countdown"));
}

TEST_F(Lifecycle, TimedCallsEndWithTheirComponent) {
    Recorder* r = Make("R");
    r->logFrames = false;
    Steps(1);
    r->Invoke("Late", 0.1, [r] { r->Rec("late"); });
    engine.Destroy(r->gameObject());
    // The first frame sweeps the object and the call would be due in the sixth, when r no longer
    // points to a live component.
    Steps(20);
    EXPECT_TRUE(log.Only("late").empty());
}

}  // namespace

}  // namespace lifecycle_test
