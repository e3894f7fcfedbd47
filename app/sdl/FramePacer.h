// When the window steps the game and when it may sleep. Game time moves in fixed steps of
// dt whatever the display does: the real time that passed decides how many steps a pass
// of the loop takes (one at 60 Hz, none or one on a faster screen), and a stall is not
// made up for in a rush. With vsync the display holds each presented frame to its rate;
// without it, or when a pass presents nothing (nothing on the screen changed), the loop
// sleeps until the next step is due, waking early for input. The clock is the caller's:
// seconds of real time, from any start.
#pragma once
#include <limits>

namespace app {

class FramePacer {
public:
    explicit FramePacer(double dt, bool paced = true) : dt_(dt > 0 ? dt : 1.0 / 60.0), paced_(paced) {}

    // Steps of dt to take now. The first call takes one at once.
    int StepsDue(double now);
    // How long the loop may sleep after a pass that ended at `now`, in seconds: until the
    // next step is due, or 0 when one already is (or the loop is not paced). `presented`
    // with vsync: the display has already held the frame back, no sleep on top.
    double SleepFor(double now, bool presented) const;

    // Some drivers promise vsync and do not wait: a long run of presents that return much
    // sooner than dt says so, and the loop then paces itself.
    void NotePresent(double took);
    bool vsync() const { return vsync_; }
    void setVsync(bool on) { vsync_ = on; }

    // A window at rest (nothing on the screen changed for a while) sleeps until the
    // engine's next timer is due (setNextTimer), or this many steps at most, and then takes
    // every step it owes in one pass: the game steps as often as ever, so what its
    // per-frame handlers count keeps its pace, and the loop wakes a few times a second.
    // Input still wakes it at once where the video driver can wait for it.
    void setResting(bool on) { resting_ = on; }
    bool resting() const { return resting_; }
    static constexpr int kRestSteps = 15;
    // Real seconds from now until the engine has a routine, timed call or tween due
    // (eng::Engine::SecondsToNextTimer; infinity: none). A resting loop wakes for it.
    void setNextTimer(double seconds) { nextTimer_ = seconds; }

    double dt() const { return dt_; }
    static constexpr int kMaxSteps = 4;  // a stall longer than this many steps is dropped

private:
    double dt_;
    bool paced_;
    bool started_ = false;
    bool vsync_ = false;
    bool resting_ = false;
    double last_ = 0.0;
    double nextTimer_ = std::numeric_limits<double>::infinity();
    double owed_ = 0.0;
    int quickPresents_ = 0;
};

}  // namespace app
