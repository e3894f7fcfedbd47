#include "core/TaskHandler.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/Statics.h"

namespace {

// Game time is summed from frame deltas and kept as float here; a wait of exactly
// 2 s must not slip a frame because 120 x 1/60 rounds a hair short.
constexpr double kDueTolerance = 1e-5;

// A scan of this game's list is under way.
eng::EngineLocal<bool> g_scanning;

}  // namespace

TaskRunner::TaskRunner(bool isExecuted, TimerTask task)
    : IsExecuted(isExecuted), StartTime(eng::Time::time()), Task(std::move(task)) {}

void TaskHandler::AddTask(TimerTask task) { tasks->emplace_back(false, std::move(task)); }

void TaskHandler::AddTask(float delay, bool isRepeatable, std::function<void()> task) {
    AddTask(TimerTask{delay, isRepeatable, std::move(task)});
}

void TaskHandler::CheckTask() {
    // A task that ends up ticking the scheduler itself must not run the list twice over.
    bool& scanning = g_scanning.value();
    if (scanning) return;
    scanning = true;
    const float now = eng::Time::time();
    std::list<TaskRunner>& list = tasks.value();
    for (auto it = list.begin(); it != list.end();) {
        if (it->IsExecuted) {
            ++it;
            continue;
        }
        if (static_cast<double>(now) - it->StartTime + kDueTolerance < it->Task.Delay) {
            ++it;
            continue;
        }
        // Copy: the action may add tasks, and the entry must not be touched mid-call.
        std::function<void()> action = it->Task.Task;
        if (action) action();
        if (it->Task.IsRepeatble) {
            it->IsExecuted = false;
            it->StartTime = now;
            ++it;
        } else {
            it->IsExecuted = true;
            it = list.erase(it);
        }
    }
    scanning = false;
}
