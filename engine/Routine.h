// Routines: C++20 coroutines owned by a component, the engine's way of "do this, wait,
// then go on". A component method returning `Routine` may `co_await`:
//   NextFrame{}                 resumes in the next frame (step 5 of that frame);
//   WaitForSeconds{t}           game time (scaled; frozen while the time scale is 0);
//   WaitForSecondsRealtime{t}   real time;
//   WaitUntil{predicate}        checked once per frame at step 5.
// A wait begun in frame n never resumes in frame n; it resumes in the first later frame
// whose clock has reached start + t. Routines run until their first wait inside
// StartCoroutine, then only at step 5 of a frame, in the order they began to wait.
// A routine ends when it returns, when stopped by name, or when its object is
// deactivated or destroyed; the coroutine frame is freed at that point.
#pragma once
#include "engine/Coroutine.h"
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace eng {

class Component;

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until };

struct RoutinePromise;

class Routine {
public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

struct RoutinePromise {
    WaitKind waitKind = WaitKind::None;
    double waitUntil = 0.0;          // end of a timed wait, on its clock
    std::int64_t waitFrame = 0;      // frame in which the wait began
    std::uint64_t waitSeq = 0;       // order in which waits began
    std::function<bool()> until;
    bool done = false;

    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
        done = true;
        return {};
    }
    void return_void() {}
    void unhandled_exception();
};

// Records the wait on the promise; the scheduler reads it after the routine suspends.
void BeginWait(RoutinePromise& p, WaitKind kind, double seconds, std::function<bool()> until = {});

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { BeginWait(h.promise(), WaitKind::NextFrame, 0.0); }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { BeginWait(h.promise(), WaitKind::GameTime, seconds); }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { BeginWait(h.promise(), WaitKind::RealTime, seconds); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) { BeginWait(h.promise(), WaitKind::Until, 0.0, predicate); }
    void await_resume() const noexcept {}
};

// What StartCoroutine hands back: names a running routine so it can be stopped.
struct RoutineId {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace eng
