/*
 * Play stamps a start time from the current engine's clock, and each query compares that stamp
 * with the clock again, so nothing here needs a per-frame update.
 */
#include "engine/Effects.h"

#include <algorithm>

#include "engine/Engine.h"

namespace eng {

bool Animation::Play(const std::string& clipName) {
    // An unknown clip leaves the previous clip, its start time and the serial untouched.
    if (std::find(clips.begin(), clips.end(), clipName) == clips.end()) return false;
    current_ = clipName;
    startedAt_ = Engine::Current().time().time;
    ++playSerial_;
    return true;
}

bool Animation::IsPlaying(const std::string& clipName) const {
    return current_ == clipName && Engine::Current().time().time - startedAt_ < clipLength;
}

void Animator::Play(const std::string& stateName) { state = stateName; }

double ParticleSystem::Now() const {
    const auto& t = Engine::Current().time();
    return realTime ? t.unscaledTime : t.time;
}

void ParticleSystem::Play() {
    playing_ = true;
    startedAt_ = Now();
    ++playSerial_;
}

void ParticleSystem::Stop() { playing_ = false; }

// If realTime changes after Play, the clocks differ: started at 10 real, read at 4 game gives -6,
// clamped to 0.
double ParticleSystem::age() const { return std::max(0.0, Now() - startedAt_); }

bool ParticleSystem::isPlaying() const {
    if (!playing_) return false;
    return loop || Now() - startedAt_ < duration;
}

}  // namespace eng
