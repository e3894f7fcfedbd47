// The engine's small services, which the game reads through the facades (Application,
// Random, Input's multi-touch switch): the development-build flag, internet reachability,
// the addresses the game asked to open and whether it asked to quit (both for the front
// end to act on), the seeded random numbers, where content/ lies, the local clock the host
// gave, and work posted from other threads to run on the main thread at step 11.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/LocalClock.h"

namespace eng {

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Services {
public:
    // `contentDir` empty: the source tree's content/. `hostClock` null: the local clock is
    // `clockStart` plus the engine's whole seconds of real time.
    Services(std::uint32_t seed, bool developmentBuild, std::string contentDir, LocalClock hostClock,
             LocalSeconds clockStart);

    bool developmentBuild = false;
    Reachability internetReachability = Reachability::ViaLocalAreaNetwork;
    bool multiTouchEnabled = true;
    std::vector<std::string> openedUrls;  // OpenURL records here; the front end may act on it
    bool quitRequested = false;

    // Uniform in [min, max) for integers, [min, max] for floats; an empty range gives min.
    int RandomRange(int minInclusive, int maxExclusive);
    float RandomRange(float minInclusive, float maxInclusive);
    // The seed of the run; services with random outcomes of their own derive theirs from it.
    std::uint32_t seed() const { return seed_; }
    const std::string& contentDir() const { return contentDir_; }
    // The local date and time at `unscaledTime` seconds of the engine's real time.
    LocalSeconds LocalNow(double unscaledTime) const;

    // Any thread: queues work for the main thread.
    void Post(std::function<void()> fn);
    // Main thread, step 11: runs what was posted, in the order it came.
    // Returns how many ran.
    std::size_t RunPosted();

private:
    std::mt19937 rng_;
    std::uint32_t seed_;
    std::string contentDir_;
    LocalClock hostClock_;
    LocalSeconds clockStart_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace eng
