// Routines and timed calls: the work a component asks to go on later. A routine is a
// coroutine owned by a component that waits for the next frame, game or real seconds, or a
// condition; a timed call is an own method run once or repeatedly after a delay in game
// time, found and cancelled by name. Both belong to their component and end with it (the
// engine stops them when the component is disabled, deactivated or destroyed, as Engine.h
// tells). The scheduler reads the engine's clock and never runs outside a frame's steps 5
// and 6, except a routine's first stretch, which runs at once when it starts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"

namespace eng {

class Component;
struct TimeState;

class Scheduler {
public:
    explicit Scheduler(const TimeState& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine to its first wait; nothing (an empty id) when its owner is inactive
    // or removed. The caller makes its engine current first.
    RoutineId Start(Component* owner, const std::string& name, Routine r);
    // Ends the owner's routines: all, those of a name, or the one with that id.
    void Stop(Component* owner, const std::string* name, std::uint64_t id = 0);
    std::size_t routineCount() const;
    // The number of a wait begun now: waits resume in the order of these numbers.
    std::uint64_t NextWaitSeq() { return ++waitSeq_; }

    void Invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn);
    void CancelInvoke(Component* owner, const std::string* name);
    bool IsInvoking(const Component* owner, const std::string& name) const;

    // Step 5: routines whose wait is over resume, in the order they began to wait.
    void ResumeDue();
    // Step 6: timed calls that are due run.
    void RunDue();
    // Step 9: ended routines leave the list.
    void DropEnded();
    // Ends every routine now (the engine's teardown).
    void Clear();

    // Rises with every routine resumed and every timed call run.
    std::uint64_t work() const { return work_; }
    // When the next wait is over, on each clock: the earliest game time a routine's wait or
    // a timed call is due, and the earliest real time (infinity: none on that clock);
    // `nextFrame`: a routine waits for the next frame, or for a condition looked at each frame.
    struct NextDue {
        double game, real;
        bool nextFrame = false;
    };
    NextDue Next() const;

private:
    struct RoutineEntry {
        std::uint64_t id;
        Component* owner;
        std::string name;
        Routine::Handle handle;
        bool running = false;
        bool stopRequested = false;
    };
    struct TimedCall {
        std::uint64_t seq;
        Component* owner;
        std::string name;
        double due;
        double period;  // < 0: once
        std::function<void()> fn;
        std::int64_t frame = 0;  // frame the wait began in; a call never runs in that frame
        bool cancelled = false;
    };

    void Resume(RoutineEntry& r);
    void End(RoutineEntry& r);  // frees the coroutine frame; the entry goes at step 9

    const TimeState& time_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t routineIds_ = 0;
    std::uint64_t waitSeq_ = 0;
    std::vector<TimedCall> timedCalls_;
    std::uint64_t timedSeq_ = 0;
    std::uint64_t work_ = 0;
    // Scratch lists of the frame's passes, kept so a frame allocates nothing when idle.
    std::vector<RoutineEntry*> readyScratch_;
    std::vector<std::size_t> dueScratch_;
};

}  // namespace eng
