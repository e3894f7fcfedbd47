// A level's frame with the lot at rest, against how much waits: trucks in the lane behind
// the loading stop and cars still inside a booth, from a few up to the level checker's
// caps (level::kMaxTrucks, level::kMaxBoothCars), over a lot of level::kMaxLotCars cars
// (40 of each colour: 39 trucks in turn of three colours; the booth's cars fill the rest).
// Nothing moves, so the frame should cost the same whatever waits; `of_16.7ms_frame` is
// the share of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/headless/Driver.h"
#include "engine/PrefStore.h"
#include "level/LevelTemplate.h"
#include "gameplay/QueueHandling.h"

namespace {

using nlohmann::json;

constexpr double kFrameBudget = 1.0 / 60.0;
const char* const kColours[] = {"Red", "Blue", "Green"};

// A full lot of level::kMaxLotCars cars in twelve columns, `trucks` trucks in the lane and
// a booth holding `boothCars` cars.
json Level(int trucks, int boothCars) {
    std::ifstream in(std::string(TRUCKLOAD_SOURCE_DIR) + "/content/levels/Level_01.json");
    std::stringstream text;
    text << in.rdbuf();
    json j = json::parse(text.str());
    j["tutorial"] = false;
    j["grid"]["worldSize"] = {40, 40};
    json stops = json::array({{{"name", "Stop_Exit"}, {"x", 10}, {"role", "exit"}, {"rayLength", 3}},
                              {{"name", "Stop_Main"}, {"x", 2}, {"role", "main"}, {"rayLength", 3}},
                              {{"name", "Stop_Upcoming"}, {"x", -6}, {"role", "upcoming"}, {"rayLength", 3}}});
    for (int i = 3; i < trucks + 2; ++i)
        stops.push_back({{"name", "Stop_" + std::to_string(i)}, {"x", -6 - 8 * (i - 2)}, {"rayLength", 3}});
    j["lane"]["stops"] = stops;
    j["trucks"] = json::array();
    for (int i = 0; i < trucks; ++i)
        j["trucks"].push_back({{"name", "Truck_" + std::to_string(i)}, {"color", kColours[i % 3]},
                               {"stop", stops[static_cast<std::size_t>(i + 2)]["name"]}});
    j["cars"] = json::array();
    for (int i = 0; i < level::kMaxLotCars; ++i)
        j["cars"].push_back({{"name", "Car_" + std::to_string(i)}, {"color", kColours[i % 3]},
                             {"position", {-9.5 + i % 12, -18 + 2 * (i / 12)}}});
    json booth = {{"name", "Booth"}, {"side", "right"}, {"position", {-15, -12}}, {"exit", {-13.5, -12}},
                  {"rayLength", 1.5}, {"cars", json::array()}};
    for (int i = 0; i < boothCars; ++i)
        booth["cars"].push_back({{"name", "Booth_" + std::to_string(i)}, {"color", kColours[i % 3]}});
    j["booths"] = json::array({booth});
    return j;
}

std::unique_ptr<driver::Session> Open(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("truckload-waiting-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << Level(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).dump();
    driver::DriverOptions o;
    o.headless = true;
    o.levelFile = file.string();
    std::string error;
    auto session = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    std::filesystem::remove(file);
    if (!session) throw std::runtime_error(error);
    session->Settle(10.0);
    return session;
}

void BM_RestingFrame(benchmark::State& state) {
    auto session = Open(state);
    double spent = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        session->Step();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["of_16.7ms_frame"] = benchmark::Counter(spent / kFrameBudget, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RestingFrame)
    ->ArgNames({"trucks", "boothCars"})
    ->Args({3, 1})
    ->Args({39, 1})
    ->Args({3, level::kMaxBoothCars})
    ->Args({level::kMaxTrucks, level::kMaxBoothCars});

// One truck change, from its start to the queue's first pass (70 frames): every truck of
// the lane moves on by one stop.
void BM_TruckChange(benchmark::State& state) {
    auto session = Open(state);
    int changes = 0;
    for (auto _ : state) {
        eng::GameObject* before = nullptr;
        {
            eng::EngineScope scope(session->engine());
            before = QueueHandling::instance->MainTruck;
            QueueHandling::instance->MoveQueueCar();
        }
        for (int f = 0; f < 70; ++f) session->Step();
        eng::EngineScope scope(session->engine());
        changes += QueueHandling::instance->MainTruck != before;
    }
    state.counters["trucks_moved_up"] = changes;
}
BENCHMARK(BM_TruckChange)
    ->ArgNames({"trucks", "boothCars"})
    ->Args({3, 1})
    ->Args({level::kMaxTrucks, level::kMaxBoothCars})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
