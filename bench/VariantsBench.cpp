// What the lot's variants cost a frame at rest, against the same lot without them, in
// one run: hidden mystery cars probing their sides every half second, and a booth casting
// its exit ray every frame. The classic Level_05 with every car a mystery car (those the front row
// does not free stay hidden and keep probing), and the docs' example level with its booth.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/Driver.h"
#include "engine/Engine.h"

namespace {

constexpr double kFrameBudget = 1.0 / 60.0;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

nlohmann::json Level(const char* relative) {
    return nlohmann::json::parse(Read(fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / relative));
}

// The classic Level_05 (tests/fixtures/classic), the 24-car lot these frames were measured on.
nlohmann::json ClassicLevel05() {
    return nlohmann::json::parse(Read(fs::path(TRUCKLOAD_CLASSIC_CONTENT) / "levels" / "Level_05.json"));
}

// Runs a level from a template until it is at rest, then times frames.
void AtRest(benchmark::State& state, const nlohmann::json& level) {
    fs::path file = fs::temp_directory_path() / ("truckload-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << level.dump();
    driver::DriverOptions o;
    o.headless = true;
    o.levelFile = file.string();
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    fs::remove(file);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    s->Settle(10.0);
    double spent = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s->Step();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["of_16.7ms_frame"] = benchmark::Counter(spent / kFrameBudget, benchmark::Counter::kAvgIterations);
}

void BM_VariantsFrame_Level05Plain(benchmark::State& state) { AtRest(state, ClassicLevel05()); }
BENCHMARK(BM_VariantsFrame_Level05Plain);

void BM_VariantsFrame_Level05AllMystery(benchmark::State& state) {
    nlohmann::json j = ClassicLevel05();
    for (auto& c : j["cars"]) c["mystery"] = true;
    AtRest(state, j);
}
BENCHMARK(BM_VariantsFrame_Level05AllMystery);

void BM_VariantsFrame_ExamplePlain(benchmark::State& state) {
    nlohmann::json j = Level("examples/Variants.json");
    for (auto& c : j["cars"]) c.erase("mystery");
    // Without the booth its cars have to be somewhere: they stand in its place.
    j["cars"].push_back({{"name", "Booth_1"}, {"color", "Red"}, {"position", {-4.5, -12}}});
    j["cars"].push_back({{"name", "Booth_2"}, {"color", "Blue"}, {"position", {-4.5, -14}}});
    j["cars"].push_back({{"name", "Booth_3"}, {"color", "Green"}, {"position", {-5.5, -14}}});
    j["booths"] = nlohmann::json::array();
    AtRest(state, j);
}
BENCHMARK(BM_VariantsFrame_ExamplePlain);

void BM_VariantsFrame_ExampleWithBoothAndMystery(benchmark::State& state) {
    AtRest(state, Level("examples/Variants.json"));
}
BENCHMARK(BM_VariantsFrame_ExampleWithBoothAndMystery);

}  // namespace
