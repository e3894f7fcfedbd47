#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/Contract.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace eng {

namespace {
// Clock comparisons allow for the rounding of summed frame deltas (12 x 1/60 is a hair
// under 0.2 in binary), so a 0.2 s wait ends on frame 12, not 13.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
}

void Scheduler::DropEnded() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->handle; }),
                    routines_.end());
}

RoutineId Scheduler::Start(Component* owner, const std::string& name, Routine r) {
    TL_EXPECTS(owner, "a routine has a component that owns it");
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->owner_->activeInHierarchy() || owner->removed_) {
        Debug::LogWarning("Coroutine '" + name + "' couldn't be started because the game object '" +
                          owner->owner_->name + "' is inactive");
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++routineIds_;
    entry->owner = owner;
    entry->name = name;
    entry->handle = h;
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    ++owner->liveRoutines_;
    Resume(*raw);
    return RoutineId{raw->id};
}

void Scheduler::Resume(RoutineEntry& r) {
    ++work_;
    r.running = true;
    r.handle.resume();
    r.running = false;
    if (r.handle.promise().done || r.stopRequested) End(r);
}

void Scheduler::End(RoutineEntry& r) {
    r.handle.destroy();
    r.handle = {};
    if (r.owner) --r.owner->liveRoutines_;
    r.owner = nullptr;
}

void Scheduler::Stop(Component* owner, const std::string* name, std::uint64_t id) {
    // Most components own no routine: tearing down a scene must not scan the list for each.
    if (owner->liveRoutines_ == 0) return;
    for (auto& r : routines_) {
        if (!r->handle || r->owner != owner) continue;
        if (name && r->name != *name) continue;
        if (id && r->id != id) continue;
        r->stopRequested = true;
        if (!r->running) End(*r);
    }
}

std::size_t Scheduler::routineCount() const {
    std::size_t n = 0;
    for (const auto& r : routines_)
        if (r->handle) ++n;
    return n;
}

void Scheduler::ResumeDue() {
    std::vector<RoutineEntry*>& ready = readyScratch_;
    ready.clear();
    for (auto& r : routines_) {
        if (!r->handle || r->running) continue;
        const RoutinePromise& p = r->handle.promise();
        if (time_.frameCount <= p.waitFrame) continue;
        bool due = false;
        switch (p.waitKind) {
            case WaitKind::None:
            case WaitKind::NextFrame: due = true; break;
            case WaitKind::GameTime: due = time_.time + kTimeEpsilon >= p.waitUntil; break;
            case WaitKind::RealTime: due = time_.unscaledTime + kTimeEpsilon >= p.waitUntil; break;
            case WaitKind::Until: due = p.until && p.until(); break;
        }
        if (due) ready.push_back(r.get());
    }
    // Every wait has its own number, so a plain sort gives the one order (and no buffer).
    auto byWait = [](RoutineEntry* a, RoutineEntry* b) {
        return a->handle.promise().waitSeq < b->handle.promise().waitSeq;
    };
    if (!std::is_sorted(ready.begin(), ready.end(), byWait)) std::sort(ready.begin(), ready.end(), byWait);
    // Entries live until step 9, so a routine stopped by one resumed before it reads as ended.
    for (RoutineEntry* r : ready)
        if (r->handle && !r->stopRequested) Resume(*r);
    ready.clear();
}

void Scheduler::Invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn) {
    TL_EXPECTS(owner, "a timed call has a component that owns it");
    TL_EXPECTS(std::isfinite(delay) && std::isfinite(period), "a timed call's delay and period are finite");
    timedCalls_.push_back(
        TimedCall{++timedSeq_, owner, name, time_.time + std::max(0.0, delay), period, std::move(fn), time_.frameCount});
}

void Scheduler::CancelInvoke(Component* owner, const std::string* name) {
    for (auto& t : timedCalls_)
        if (t.owner == owner && (!name || t.name == *name)) t.cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, const std::string& name) const {
    for (const auto& t : timedCalls_)
        if (!t.cancelled && t.owner == owner && t.name == name) return true;
    return false;
}

void Scheduler::RunDue() {
    if (timedCalls_.empty()) return;
    std::vector<std::size_t>& due = dueScratch_;
    due.clear();
    for (std::size_t i = 0; i < timedCalls_.size(); ++i) {
        const TimedCall& t = timedCalls_[i];
        if (t.cancelled || t.frame >= time_.frameCount) continue;
        if (time_.time + kTimeEpsilon >= t.due) due.push_back(i);
    }
    // By due time; ties in the order they were made (seq rises with the index).
    std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
        const TimedCall& x = timedCalls_[a];
        const TimedCall& y = timedCalls_[b];
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    // Calls made during the pass are appended and nothing is removed before its end, so the
    // indices stay good even when the vector grows (references do not: re-index each time).
    for (std::size_t i : due) {
        TimedCall& t = timedCalls_[i];
        if (t.cancelled) continue;
        std::function<void()> fn;
        if (t.period >= 0.0) {
            fn = t.fn;
            // Keep the cadence of the first due time; only a frame longer than the period
            // (which can run the call just once) moves it on.
            t.due += t.period;
            if (t.due + kTimeEpsilon < time_.time) t.due = time_.time + t.period;
            t.frame = time_.frameCount;
        } else {
            fn = std::move(t.fn);
            t.cancelled = true;
        }
        ++work_;
        fn();
    }
    due.clear();
    timedCalls_.erase(std::remove_if(timedCalls_.begin(), timedCalls_.end(), [](const TimedCall& t) { return t.cancelled; }),
                      timedCalls_.end());
}

Scheduler::NextDue Scheduler::Next() const {
    NextDue n{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const auto& r : routines_) {
        if (!r->handle || r->running || r->stopRequested || r->handle.promise().done) continue;
        const RoutinePromise& p = r->handle.promise();
        switch (p.waitKind) {
            case WaitKind::None:
            case WaitKind::NextFrame:
            case WaitKind::Until: n.nextFrame = true; break;
            case WaitKind::GameTime: n.game = std::min(n.game, p.waitUntil); break;
            case WaitKind::RealTime: n.real = std::min(n.real, p.waitUntil); break;
        }
    }
    for (const TimedCall& t : timedCalls_)
        if (!t.cancelled) n.game = std::min(n.game, t.due);
    return n;
}

}  // namespace eng
