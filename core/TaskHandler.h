// Deferred work in game time: "run this in 14 seconds", once or again and again. The list
// belongs to the game (kept in its engine) and outlives scenes; any live TaskHandler
// component scans it once per frame (one per scene is enough: two would run a short
// repeating task twice a frame). Games side by side each have their own list, and a game's
// pending tasks end with it.
#pragma once
#include <functional>
#include <list>

#include "engine/Component.h"
#include "engine/EngineLocal.h"

struct TimerTask {
    float Delay = 0.0f;        // seconds of game time before the action runs
    bool IsRepeatble = false;  // false: once and dropped; true: again every Delay seconds
    std::function<void()> Task;
};

struct TaskRunner {
    bool IsExecuted = false;
    float StartTime = 0.0f;  // game time at which the current wait began
    TimerTask Task;

    TaskRunner(bool isExecuted, TimerTask task);
};

class TaskHandler : public eng::Component {
public:
    // Every pending task of the running game, in the order they were added. A list, so
    // that tasks added by a running task keep their place and are reached in the same scan.
    static inline eng::EngineLocal<std::list<TaskRunner>> tasks;

    static void AddTask(TimerTask task);
    static void AddTask(float delay, bool isRepeatable, std::function<void()> task);

    // Runs every due task once, in list order.
    void CheckTask();

    void Update() override { CheckTask(); }
};
