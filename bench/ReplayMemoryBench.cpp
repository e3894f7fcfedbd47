// Memory over many replays of a level, headless, as the bot and long scripted runs play:
// the level scene loaded again and again on one engine, a snapshot every hundred
// replays. What the game keeps for the snapshot (log lines, analytics events, sounds)
// is held in bounded buffers, which are full after a few thousand replays: from there
// on the resident size must stay where it is. Reported: the size after 5,000 replays,
// after all of them, and the growth per replay in between.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "scenes/LevelScene.h"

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

}  // namespace
