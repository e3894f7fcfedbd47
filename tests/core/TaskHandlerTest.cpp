// The deferred-task list: due times in game time, order within a frame, tasks added while
// the list is being walked, the paused clock, and repeating tasks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TaskHandler.h"
#include "engine/Engine.h"
#include "engine/Statics.h"

namespace task_handler_test {

namespace {

constexpr double kDt = 1.0 / 60.0;

// Calls a function in its Update; created before the scheduler, so it ticks first.
class EarlyTicker : public eng::Component {
public:
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

class TaskHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        early = engine.CreateObject("Early")->AddComponent<EarlyTicker>();
        handler = engine.CreateObject("Tasks")->AddComponent<TaskHandler>();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Adds a one-shot task that writes down its name and the frame it ran in.
    void Record(float delay, const std::string& name, bool repeat = false) {
        TaskHandler::AddTask(delay, repeat, [this, name] { ran.push_back({name, engine.time().frameCount}); });
    }
    struct Run {
        std::string name;
        std::int64_t frame;
        bool operator==(const Run&) const = default;
    };

    eng::Engine engine;
    EarlyTicker* early = nullptr;
    TaskHandler* handler = nullptr;
    std::vector<Run> ran;
};

// Zero delay: a task added by another task, or by a component that ticks before the
// scheduler, runs in the same frame.
TEST_F(TaskHandlerTest, ZeroDelayRunsInTheFrameItWasAddedWhenCheckedLater) {
    Steps(2);
    early->onUpdate = [this] {
        if (engine.time().frameCount == 3) Record(0.0f, "from update");
    };
    TaskHandler::AddTask(0.0f, false, [this] {
        ran.push_back({"outer", engine.time().frameCount});
        Record(0.0f, "from task");
    });
    Steps(1);
    EXPECT_EQ(ran, (std::vector<Run>{{"outer", 3}, {"from update", 3}, {"from task", 3}}));
    EXPECT_TRUE(TaskHandler::tasks->empty());
}

TEST_F(TaskHandlerTest, TasksAt14_15_16RunInOrderAtTheirThresholdsAndLeaveTheListEmpty) {
    Record(14.0f, "banner");
    Record(15.0f, "inter");
    Record(16.0f, "reward");
    Steps(60 * 17);
    // At 60 frames a second, game time first reaches t seconds in frame 60 t.
    EXPECT_EQ(ran, (std::vector<Run>{{"banner", 840}, {"inter", 900}, {"reward", 960}}));
    EXPECT_TRUE(TaskHandler::tasks->empty());
}

// A removal must not skip the entry that moves into its place.
TEST_F(TaskHandlerTest, TwoTasksDueInOneFrameBothRunInListOrder) {
    Record(0.5f, "first");
    Record(0.5f, "second");
    Record(5.0f, "later");
    engine.Step(1.0);
    EXPECT_EQ(ran, (std::vector<Run>{{"first", 1}, {"second", 1}}));
    ASSERT_EQ(TaskHandler::tasks->size(), 1u);
    EXPECT_FLOAT_EQ(TaskHandler::tasks->front().Task.Delay, 5.0f);
}

TEST_F(TaskHandlerTest, TimeScaleZeroHoldsEveryTaskAndTheWaitResumesWhereItStopped) {
    Record(1.0f, "once");
    Record(1.0f, "again", true);
    Steps(30);  // 0.5 s of game time
    engine.setTimeScale(0.0);
    Steps(60 * 60);  // a minute of real time
    EXPECT_TRUE(ran.empty());
    engine.setTimeScale(1.0);
    Steps(29);
    EXPECT_TRUE(ran.empty());
    Steps(1);
    EXPECT_EQ(ran, (std::vector<Run>{{"once", 3660}, {"again", 3660}}));
}

TEST_F(TaskHandlerTest, RepeatingTaskRunsEveryDelayFromItsLastRunAndStays) {
    Record(2.0f, "tick", true);
    Steps(60 * 10 + 1);
    std::vector<std::int64_t> frames;
    for (const auto& r : ran) frames.push_back(r.frame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{120, 240, 360, 480, 600}));
    ASSERT_EQ(TaskHandler::tasks->size(), 1u);
    EXPECT_FALSE(TaskHandler::tasks->front().IsExecuted);

    // A long frame does not make it catch up on the periods it missed.
    ran.clear();
    engine.Step(7.0);
    Steps(1);
    EXPECT_EQ(ran.size(), 1u);
}

// A task that makes a second scheduler scan (directly or through another component)
// must not run itself, or the tasks behind it, twice in one frame.
TEST_F(TaskHandlerTest, ScanStartedFromInsideATaskDoesNothing) {
    TaskHandler* second = engine.CreateObject("MoreTasks")->AddComponent<TaskHandler>();
    int runs = 0;
    TaskHandler::AddTask(0.0f, true, [&] {
        ++runs;
        second->CheckTask();
    });
    Steps(1);
    // Two live schedulers scan twice a frame (so scenes keep one); the nested call adds nothing.
    EXPECT_EQ(runs, 2);
}

// Pending tasks hold actions on the objects of the game that added them; a game that
// has ended must never be called into, and a game beside it neither sees nor runs them.
TEST(TaskHandlerLifetime, TasksOfAnEndedGameNeverRun) {
    {
        eng::Engine first;
        TaskHandler::AddTask(1.0f, false, [] { FAIL() << "a task of a finished run ran"; });
        EXPECT_EQ(TaskHandler::tasks->size(), 1u);
    }
    eng::Engine second;
    EXPECT_TRUE(TaskHandler::tasks->empty()) << "a new game starts with no tasks";
    second.CreateObject("Tasks")->AddComponent<TaskHandler>();
    for (int i = 0; i < 120; ++i) second.Step(kDt);
    EXPECT_TRUE(TaskHandler::tasks->empty());
}

TEST(TaskHandlerLifetime, GamesSideBySideRunOnlyTheirOwnTasks) {
    eng::Engine a, b;
    a.CreateObject("Tasks")->AddComponent<TaskHandler>();
    b.CreateObject("Tasks")->AddComponent<TaskHandler>();
    std::vector<std::string> ran;
    auto pending = [](eng::Engine& e) {
        eng::EngineScope in(e);
        return TaskHandler::tasks->size();
    };
    {
        eng::EngineScope in(a);
        TaskHandler::AddTask(0.5f, false, [&] { ran.push_back("a at " + std::to_string(eng::Engine::Current().time().frameCount)); });
    }
    EXPECT_EQ(pending(a), 1u);
    EXPECT_EQ(pending(b), 0u) << "a's task is not in b's list";
    // b runs ahead on its own clock: a's task is not due in b's time, nor b's to run.
    for (int i = 0; i < 60; ++i) b.Step(kDt);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(pending(a), 1u);
    for (int i = 0; i < 30; ++i) a.Step(kDt);
    EXPECT_EQ(ran, std::vector<std::string>{"a at 30"});
    EXPECT_EQ(pending(a), 0u);
}

TEST(TaskRunner, WaitStartsAtTheGameTimeOfConstruction) {
    eng::Engine engine;
    for (int i = 0; i < 90; ++i) engine.Step(kDt);
    TaskRunner r(false, TimerTask{2.0f, false, [] {}});
    EXPECT_FLOAT_EQ(r.StartTime, 1.5f);
    EXPECT_FALSE(r.IsExecuted);
}

}  // namespace

}  // namespace task_handler_test
