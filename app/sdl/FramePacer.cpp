#include "app/sdl/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace app {

int FramePacer::StepsDue(double now) {
    if (!paced_) return 1;
    if (!started_) {
        started_ = true;
        last_ = now;
        owed_ = 0.0;
        return 1;
    }
    owed_ += std::max(0.0, now - last_);
    last_ = now;
    // A rest owes the steps it slept through; a stall drops what is beyond a few.
    const int most = resting_ ? kRestSteps + kMaxSteps : kMaxSteps;
    owed_ = std::min(owed_, most * dt_);
    int steps = 0;
    // a hair of slack: sums of real-time deltas that make a whole step land a rounding short
    while (owed_ >= dt_ - 1e-9 && steps < most) {
        owed_ -= dt_;
        ++steps;
    }
    return steps;
}

double FramePacer::SleepFor(double now, bool presented) const {
    if (!paced_ || (presented && vsync_)) return 0.0;
    // At rest: until the step in which the next timer falls due, and no longer than the rest.
    const double wake = resting_ ? std::clamp(std::ceil(nextTimer_ / dt_ - 1e-9), 1.0, static_cast<double>(kRestSteps)) : 1.0;
    const double due = wake * dt_ - owed_ - std::max(0.0, now - last_);
    return std::max(0.0, due);
}

void FramePacer::NotePresent(double took) {
    if (!vsync_) return;
    if (took >= dt_ * 0.5) {
        quickPresents_ = 0;
    } else if (++quickPresents_ > 30) {
        vsync_ = false;
    }
}

}  // namespace app
