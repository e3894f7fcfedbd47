#include "core/TaskHandler.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/Statics.h"

namespace {

// Game time is summed from frame deltas and kept as float here; a wait of exactly
// 2 s must not slip a frame because 120 x 1/60 rounds a hair short.
constexpr double kDueTolerance = 1e-5;

bool g_scanning = false;

// Pending tasks of a game that has ended hold actions on its objects: they never run.
void DropEnded() {
    std::erase_if(TaskHandler::tasks, [](const TaskRunner& t) { return !eng::Engine::IsAlive(t.Owner); });
}

}  // namespace

std::list<TaskRunner> TaskHandler::tasks;

TaskRunner::TaskRunner(bool isExecuted, TimerTask task)
    : IsExecuted(isExecuted),
      StartTime(eng::Time::time()),
      Task(std::move(task)),
      Owner(eng::Engine::Current().serial()) {}

void TaskHandler::AddTask(TimerTask task) {
    DropEnded();
    tasks.emplace_back(false, std::move(task));
}

void TaskHandler::AddTask(float delay, bool isRepeatable, std::function<void()> task) {
    AddTask(TimerTask{delay, isRepeatable, std::move(task)});
}

void TaskHandler::CheckTask() {
    // A task that ends up ticking the scheduler itself must not run the list twice over.
    if (g_scanning) return;
    g_scanning = true;
    const float now = eng::Time::time();
    const std::uint64_t game = eng::Engine::Current().serial();
    for (auto it = tasks.begin(); it != tasks.end();) {
        if (it->Owner != game) {
            if (eng::Engine::IsAlive(it->Owner)) ++it;
            else it = tasks.erase(it);
            continue;
        }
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
            it = tasks.erase(it);
        }
    }
    g_scanning = false;
}
