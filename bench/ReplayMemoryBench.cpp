// Memory over many replays of a level, headless, as the bot and long scripted runs play:
// the level scene loaded again and again on one engine, a snapshot every hundred
// replays. What the game keeps for the snapshot (log lines, analytics events, sounds)
// is held in bounded buffers, which are full after a few thousand replays: from there
// on the resident size must stay where it is. Reported: the size after 5,000 replays,
// after all of them, and the growth per replay in between.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "scenes/LevelScene.h"
#include "sdk/AdNetwork.h"

namespace {

// Resident set size of this process now, in kilobytes.
long ResidentKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * 4;
}

void Replay(driver::Session& s) {
    s.engine().LoadScene(scenes::kLevelScene);
    // the load, the start, and the level object 0.05 s later
    for (int i = 0; i < 8; ++i) s.Step();
}

// By then every bounded list holds all it may.
constexpr int kFull = 5000;

void BM_ReplayMemory(benchmark::State& state) {
    const int replays = static_cast<int>(state.range(0));
    long early = 0, late = 0;
    for (auto _ : state) {
        driver::DriverOptions o;
        o.headless = true;
        o.level = 1;
        std::string error;
        auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!s) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 1; i <= replays; ++i) {
            Replay(*s);
            if (i % 100 == 0) benchmark::DoNotOptimize(s->Snapshot());
            if (i == kFull) early = ResidentKb();
        }
        late = ResidentKb();
    }
    state.counters["rss_kb_after_5000"] = static_cast<double>(early);
    state.counters["rss_kb_after_all"] = static_cast<double>(late);
    state.counters["growth_bytes_per_replay"] = 1024.0 * static_cast<double>(late - early) / (replays - kFull);
}
BENCHMARK(BM_ReplayMemory)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Levels as a won level uses the services: the level scene again, the win's analytics
// events, and an interstitial shown, closed and loaded again (an ad that fills at once and
// closes itself). What the analytics and the ad network keep of these for the inspector,
// the snapshot and the tests is bounded: after the warm-up the resident size stays flat.
constexpr int kWarmUp = 2000;

void BM_LevelsWithAdsMemory(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    long early = 0, late = 0;
    const std::string dir = (std::filesystem::temp_directory_path() / "truckload-bench-levels-ads").string();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/ads.json") << R"({"network": {"initLatency": 0, "formats": {
        "interstitial": {"fillRate": 1, "latency": 0, "length": 0.05, "closeAfter": 0, "autoCloseAfter": 0.02},
        "rewarded": {"fillRate": 1, "latency": 0}}}})";
    for (auto _ : state) {
        driver::DriverOptions o;
        o.headless = true;
        o.level = 1;
        o.dataDir = dir;
        std::string error;
        auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        if (!s) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 30; ++i) s->Step();
        for (int i = 1; i <= levels; ++i) {
            Replay(*s);
            if (FirebaseManager* fm = FirebaseManager::Registered()) {
                fm->LogFirebaseEvent("GP_", "LevelStart_", i);
                fm->LogFirebaseEvent("Level_", "Complete_", i);
            }
            if (VarnelSDK* ads = VarnelSDK::Registered()) ads->ShowInterstitial();
            for (int f = 0; f < 6; ++f) s->Step();
            if (i % 100 == 0) benchmark::DoNotOptimize(s->Snapshot());
            if (i == kWarmUp) early = ResidentKb();
        }
        late = ResidentKb();
        state.counters["ad_requests_seen"] = static_cast<double>(sdk::AdNetwork::RequestCount());
    }
    state.counters["rss_kb_after_warm_up"] = static_cast<double>(early);
    state.counters["rss_kb_after_all"] = static_cast<double>(late);
    state.counters["growth_bytes_per_level"] = 1024.0 * static_cast<double>(late - early) / (levels - kWarmUp);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LevelsWithAdsMemory)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
