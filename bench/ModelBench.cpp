// One whole level played through, every tap resolved: once through the rules model
// alone (no frames), once through the headless game at its fastest (each tap followed
// by the shortest wait that still wins the level, 1.5 s of frames, after closing the
// popup the level opens on its first play). The level solver
// explores levels through the model, so the ratio of the two is what it gains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "level/LevelTemplate.h"
#include "level/rules/FromLevel.h"
#include "level/rules/LevelModel.h"

namespace {

constexpr int kLevel = 5;
// A winning order of the classic Level_05 (tests/fixtures/classic: 24 cars, 8 trucks).
const std::vector<std::string> kOrder = {"Car_01", "Car_13", "Car_14", "Car_09", "Car_15", "Car_18", "Car_17", "Car_02",
                                         "Car_10", "Car_03", "Car_11", "Car_19", "Car_12", "Car_04", "Car_20", "Car_21",
                                         "Car_05", "Car_06", "Car_22", "Car_07", "Car_23", "Car_24", "Car_08", "Car_16"};
constexpr double kStart = 1.2;     // seconds before the first tap: the trucks roll in
constexpr double kBetween = 1.5;   // seconds after each tap

const level::LevelDef& Def() {
    static const level::LevelDef def = [] {
        std::ifstream in(std::string(TRUCKLOAD_CLASSIC_CONTENT) + "/levels/Level_05.json");
        std::stringstream text;
        text << in.rdbuf();
        auto r = level::ParseLevel(text.str(), "Level_05");
        if (!r.level) throw std::runtime_error(r.Describe("Level_05"));
        return *r.level;
    }();
    return def;
}

std::vector<int> OrderIndices() {
    std::vector<int> out;
    for (const auto& n : kOrder) {
        auto it = std::find_if(Def().cars.begin(), Def().cars.end(), [&](const auto& c) { return c.name == n; });
        out.push_back(static_cast<int>(it - Def().cars.begin()));
    }
    return out;
}

void BM_WholeLevel_RulesModel(benchmark::State& state) {
    const std::vector<int> order = OrderIndices();
    const rules::LevelModel start = rules::ModelOf(Def());
    bool won = false;
    for (auto _ : state) {
        rules::LevelModel m = start;
        for (int car : order) benchmark::DoNotOptimize(m.Tap(car));
        won = m.status() == rules::LevelStatus::Won;
        benchmark::DoNotOptimize(won);
    }
    if (!won) state.SkipWithError("the model did not win the level");
    state.counters["taps"] = static_cast<double>(order.size());
}
BENCHMARK(BM_WholeLevel_RulesModel)->Unit(benchmark::kMicrosecond);

void BM_WholeLevel_HeadlessGame(benchmark::State& state) {
    bool won = false;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();  // building the scene is not play
        driver::DriverOptions o;
        o.headless = true;
        o.level = kLevel;
        o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
        std::string error;
        auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
        state.ResumeTiming();
        s->Run(kStart);
        // The level opens its unlock popup the first time it is played; the player closes it.
        if (!s->Press("UnlockPopUp_1Close").empty()) state.SkipWithError("no unlock popup to close");
        for (const auto& name : kOrder) {
            s->Tap(name);
            s->Run(kBetween);
        }
        eng::Engine& e = s->engine();
        eng::GameObject* panel = e.FindIncludingInactive("LevelComplete");
        won = panel && panel->activeInHierarchy();
        frames = e.time().frameCount;
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    if (!won) state.SkipWithError("the game did not win the level");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_WholeLevel_HeadlessGame)->Unit(benchmark::kMicrosecond);

}  // namespace
