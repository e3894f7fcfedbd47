#include "sdk/Analytics.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/Log.h"
#include "engine/RecentList.h"

namespace sdk {

namespace {

constexpr auto kNotSet = std::chrono::seconds{0};

// One dependency check in flight. The worker only ever writes `status` (read after the
// join); everything that reaches the engine happens on the main thread.
struct Check {
    DependencyStatus status = DependencyStatus::UnavailableOther;
    std::thread worker;  // guarded by State::mutex
};

struct State {
    std::mutex mutex;
    Analytics::Config config;
    eng::RecentList<AnalyticsEvent> events;  // the most recent ones; the event file has them all
    bool collection = true;
    std::chrono::seconds timeout = kNotSet;
    int checks = 0;
    std::vector<std::shared_ptr<Check>> inFlight;

    ~State() { JoinAll(); }
    void Join(Check& check) {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(mutex);
            t = std::move(check.worker);
        }
        if (t.joinable()) t.join();
    }
    void JoinAll() {
        std::vector<std::shared_ptr<Check>> joining;
        {
            std::lock_guard<std::mutex> lock(mutex);
            joining = inFlight;
        }
        for (auto& c : joining) Join(*c);
    }
    void Forget(const std::shared_ptr<Check>& check) {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase(inFlight, check);
    }
};

// One game's analytics: its settings, its events and its checks in flight. Each engine
// starts with none; the checks are joined when the engine ends.
eng::EngineLocal<State> g_state;
State& S() { return g_state.value(); }

// Runs at step 11 of a frame; re-posting from there lands in the next frame's batch.
void PollCheck(eng::Engine* engine, std::shared_ptr<Check> check, int framesLeft,
               std::function<void(DependencyStatus)> onMain) {
    if (framesLeft > 0) {
        engine->Post([engine, check, framesLeft, onMain = std::move(onMain)]() mutable {
            PollCheck(engine, std::move(check), framesLeft - 1, std::move(onMain));
        });
        return;
    }
    S().Join(*check);
    S().Forget(check);
    if (onMain) onMain(check->status);
}

// Events are stamped with the game's local clock, never the machine's: a scripted run
// writes the same file every time.
std::int64_t Now() { return eng::Engine::Current().localNow(); }

}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

void Analytics::Configure(const Config& config) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().config = config;
}

Analytics::Config Analytics::CurrentConfig() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().config;
}

void Analytics::SetEventFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().config.eventFile = path;
}

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onMainThread) {
    State& s = S();
    auto check = std::make_shared<Check>();
    eng::Engine* engine = &eng::Engine::Current();
    int latency = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.checks;
        const DependencyStatus result = s.config.checkResult;
        latency = s.config.latencyFrames > 0 ? s.config.latencyFrames : 0;
        if (s.config.threaded) {
            // The record outlives the worker: it stays in `inFlight` until joined.
            check->worker = std::thread([c = check.get(), result] { c->status = result; });
        } else {
            check->status = result;
        }
        s.inFlight.push_back(check);
    }
    engine->Post([engine, check, latency, onMain = std::move(onMainThread)]() mutable {
        PollCheck(engine, std::move(check), latency, std::move(onMain));
    });
}

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().collection = enabled;
}

void Analytics::SetSessionTimeoutDuration(std::chrono::seconds timeout) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().timeout = timeout;
}

eng::Result<> Analytics::LogEvent(const std::string& name) {
    State& s = S();
    std::string file;
    AnalyticsEvent ev{name, Now()};
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.collection) return eng::Fail("collection is switched off");
        file = s.config.eventFile;
    }
    if (name.empty()) {
        eng::Debug::LogError("analytics: an event without a name was dropped");
        return eng::Fail("an event without a name");
    }
    if (!file.empty()) {
        // The name is escaped as JSON text, so quotes or control characters in an id
        // cannot break the line; bytes that are not UTF-8 are replaced, not thrown on.
        std::string line = "{\"t\": " + std::to_string(ev.t) + ", \"event\": " +
                           nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}\n";
        std::ofstream out(file, std::ios::app | std::ios::binary);
        if (out) out << line;
        if (!out) {
            eng::Debug::LogError("analytics: cannot append event \"" + name + "\" to " + file);
            return eng::Fail("cannot append to " + file);
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(std::move(ev));
    return eng::Ok();
}

void Analytics::Flush() { S().JoinAll(); }

std::vector<AnalyticsEvent> Analytics::Events() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return std::vector<AnalyticsEvent>(S().events.begin(), S().events.end());
}

std::vector<AnalyticsEvent> Analytics::EventsSince(std::uint64_t& cursor, std::uint64_t* missed) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::vector<AnalyticsEvent> out = S().events.Since(cursor, missed);
    cursor = S().events.next();
    return out;
}

std::vector<std::string> Analytics::EventNames() {
    std::vector<std::string> out;
    for (auto& e : Events()) out.push_back(e.name);
    return out;
}

bool Analytics::collectionEnabled() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().collection;
}

std::chrono::seconds Analytics::sessionTimeout() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().timeout;
}

int Analytics::checksStarted() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().checks;
}

void Analytics::Reset() {
    State& s = S();
    s.JoinAll();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inFlight.clear();
    s.events.clear();
    s.collection = true;
    s.timeout = kNotSet;
    s.checks = 0;
    s.config = Analytics::Config{};
}

}  // namespace sdk
