/*
 * Gives seeded random draws, the local time and a queue that carries work between threads. Both
 * RandomRange overloads draw from one generator, so for a given seed the order of calls decides
 * each result. Only the queue is guarded by a mutex.
 */
#include "engine/Services.h"

#include <cmath>
#include <utility>

namespace eng {

namespace {
// The local clock's whole seconds allow for summed frame deltas over hours.
constexpr double kClockSlack = 1e-6;
}  // namespace

Services::Services(std::uint32_t seed, bool devBuild, std::string contentDir, LocalClock hostClock, LocalSeconds clockStart)
    : developmentBuild(devBuild),
      rng_(seed),
      seed_(seed),
      contentDir_(contentDir.empty() ? std::string(TRUCKLOAD_SOURCE_DIR) + "/content" : std::move(contentDir)),
      hostClock_(std::move(hostClock)),
      clockStart_(clockStart) {}

int Services::RandomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: (0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(rng_);
}

float Services::RandomRange(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(rng_);
}

LocalSeconds Services::LocalNow(double unscaledTime) const {
    if (hostClock_) return hostClock_();
    // Whole seconds of real time; the allowance keeps 60 frames of 1/60 s at one second.
    return clockStart_ + static_cast<LocalSeconds>(std::floor(unscaledTime + kClockSlack));
}

void Services::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
}

std::size_t Services::RunPosted() {
    std::vector<std::function<void()>> posted;
    {
        // Held only for the swap: a posted function may itself call Post, which would otherwise
        // deadlock here; what it adds waits for the next RunPosted.
        std::lock_guard<std::mutex> lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) fn();
    return posted.size();
}

}  // namespace eng
