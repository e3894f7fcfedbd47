// The analytics layer the game reports to. What a real service would do over the network
// happens here in the open:
//  - the dependency check runs on a worker thread and hands its result back on the main
//    thread through eng::Engine::Post: at step 11 of the frame it was started in, or
//    `latencyFrames` frames later. The main thread waits for the worker there if it has
//    not finished yet, so a run stays a pure function of its inputs, threads or not;
//  - the collection switch and the session timeout are kept as set;
//  - each event, by name, is kept in memory and appended as one JSON line
//    {"t": <the engine's local clock, local seconds>, "event": "<name>"} to the event file,
//    if the driver has set one (tests leave it unset or point it at a scratch file).
//
// The check's outcome and how it runs are configurable, so every start-up path can be
// played: a chosen status, a delay in frames, a threaded or a synchronous worker.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace eng {
class Engine;
}

namespace sdk {

// Outcome of the dependency check; 0 is the only good one, 7 the catch-all.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};

const char* DependencyStatusName(DependencyStatus s);

struct AnalyticsEvent {
    std::string name;
    std::int64_t t;  // the engine's local clock (engine/LocalClock.h), local seconds
};

class Analytics {
public:
    // --- configuration (driver and tests) ---
    struct Config {
        DependencyStatus checkResult = DependencyStatus::Available;
        // false: the check completes inside the call (still posted). A browser page
        // without shared memory has no threads to run a worker on.
#if defined(__EMSCRIPTEN__)
        bool threaded = false;
#else
        bool threaded = true;
#endif
        int latencyFrames = 0;  // frames between the start of the check and its answer
        std::string eventFile;  // empty: events are kept in memory only
    };
    // Valid from the construction of the engine on (a new engine resets it).
    static void Configure(const Config& config);
    static Config CurrentConfig();
    static void SetEventFile(const std::string& path);

    // --- what the game calls ---
    // Starts the check; `onMainThread` receives the status on the main thread of the
    // engine that is current now. Valid only while an engine runs.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onMainThread);
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static void SetSessionTimeoutDuration(std::chrono::seconds timeout);
    // Records one event, or says why it was dropped (collection off; no name, or an event
    // file that could not be written, which also go to the debug log as errors).
    static eng::Result<> LogEvent(const std::string& name);

    // --- what tests and the driver read ---
    // Waits for the workers of every check in flight (their answers still come at step 11).
    static void Flush();
    // The most recent events (a long run keeps the last few thousand).
    static std::vector<AnalyticsEvent> Events();
    // The events since sequence number `cursor`, which moves past them; *missed counts
    // those dropped before they were read. A cursor from before a Reset reads anew.
    static std::vector<AnalyticsEvent> EventsSince(std::uint64_t& cursor, std::uint64_t* missed = nullptr);
    static std::vector<std::string> EventNames();
    static bool collectionEnabled();
    static std::chrono::seconds sessionTimeout();  // 0: never set (the layer's own default)
    static int checksStarted();
    // Back to a fresh install's state: workers joined, events, settings and configuration
    // cleared. Runs by itself when a new engine starts, so configure after constructing it.
    static void Reset();
};

}  // namespace sdk
