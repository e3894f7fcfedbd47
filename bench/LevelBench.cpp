// The level scene's frame on the largest classic lot (Level_05 of tests/fixtures/classic:
// 24 cars, 8 trucks),
// as a fraction of a 16.7 ms frame: with every car at rest, and with ten cars driving
// long paths, or with the level-complete panel and its needle up; and the whole cost of one tap on that level, the grid rebuild and the path
// search, for a car that gets out and for one boxed in by its neighbours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Statics.h"
#include "flow/LoadLevel.h"
#include "gameplay/QueueHandling.h"
#include "gameplay/Unit.h"
#include "pathfinding/Grid.h"
#include "pathfinding/Pathfinding.h"

namespace {

constexpr int kLevel = 5;
constexpr double kFrameBudget = 1.0 / 60.0;

std::unique_ptr<driver::Session> OpenLevel() {
    driver::DriverOptions o;
    o.headless = true;
    o.level = kLevel;
    o.contentDir = TRUCKLOAD_CLASSIC_CONTENT;
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) throw std::runtime_error(error);
    s->Settle(10.0);
    return s;
}

// Times Step() alone and reports it against the frame budget.
template <class Setup>
void Frames(benchmark::State& state, Setup setUpDriving, int framesPerSetup) {
    auto session = OpenLevel();
    int left = 0;
    double spent = 0.0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            setUpDriving(*session);
            left = framesPerSetup;
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        session->Step();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        --left;
    }
    state.counters["of_16.7ms_frame"] = benchmark::Counter(spent / kFrameBudget, benchmark::Counter::kAvgIterations);
}

void BM_LevelFrame_AllCarsAtRest(benchmark::State& state) {
    Frames(state, [](driver::Session&) {}, 1 << 30);
}
BENCHMARK(BM_LevelFrame_AllCarsAtRest);

// The same frame with the level-complete panel up over the lot: the needle swings and
// the dial is read by its ray every frame, the feature bar fills, the game is paused.
void BM_LevelFrame_WinPanelNeedleSwinging(benchmark::State& state) {
    Frames(state, [](driver::Session&) {
        if (LoadLevel::instance && LoadLevel::instance->LevelComplete) LoadLevel::instance->LevelComplete->SetActive(true);
        eng::Time::setTimeScale(0.0f);
    }, 1 << 30);
}
BENCHMARK(BM_LevelFrame_WinPanelNeedleSwinging);

// Ten cars of the lot drive back and forth along 400-waypoint paths: the per-frame
// drive, its physics updates and the tween-free frame around them.
void BM_LevelFrame_TenCarsDriving(benchmark::State& state) {
    constexpr int kPath = 400;
    Frames(
        state,
        [](driver::Session& s) {
            eng::Engine& e = s.engine();
            auto units = e.FindObjectsOfType<Unit>();
            int started = 0;
            for (Unit* u : units) {
                if (started == 10) break;
                u->StopAllCoroutines();
                glm::vec3 p = u->transform().position();
                u->path.clear();
                for (int i = 0; i < kPath; ++i) u->path.push_back(p + glm::vec3(0.0f, 0.0f, (i % 2) ? 0.0f : 1.0f));
                u->targetIndex = 0;
                u->isMatched = false;
                u->Ismoved = true;
                u->target = QueueHandling::instance->AllQueueSpot[0];
                u->StartCoroutine("FollowPath", u->FollowPath());
                ++started;
            }
        },
        kPath / 2);
}
BENCHMARK(BM_LevelFrame_TenCarsDriving);

// One tap's work, as the tapped car does it: off its own cells, the grid rebuilt from
// the lot, the search from its cell to the point below the truck, and the waypoints.
void Tap(benchmark::State& state, const char* carName) {
    auto session = OpenLevel();
    eng::Engine& e = session->engine();
    eng::GameObject* car = e.Find(carName);
    Grid* grid = Grid::instance;
    Pathfinding* search = grid->gameObject()->GetComponent<Pathfinding>();
    glm::vec3 goal = QueueHandling::instance->MainTruck->transform.position() + glm::vec3(0, 0, -5);
    const int unwalkable = eng::LayerMask::NameToLayer("Unwalkable");
    bool found = false;
    std::size_t waypoints = 0;
    for (auto _ : state) {
        car->layer = 0;
        grid->CreateGrid();
        Node* from = grid->NodeFromWorldPoint(car->transform.position());
        Node* to = grid->NodeFromWorldPoint(goal);
        found = from->walkable && to->walkable && search->Search(*grid->grid, from, to);
        if (found) waypoints = search->RetracePath(from, to).size();
        benchmark::DoNotOptimize(waypoints);
        car->layer = unwalkable;
    }
    state.counters["found"] = found;
    state.counters["waypoints"] = static_cast<double>(waypoints);
    state.counters["nodes"] = grid->MaxSize();
}

void BM_Tap_CarThatGetsOut(benchmark::State& state) { Tap(state, "Car_24"); }
BENCHMARK(BM_Tap_CarThatGetsOut);

void BM_Tap_CarBoxedIn(benchmark::State& state) { Tap(state, "Car_15"); }
BENCHMARK(BM_Tap_CarBoxedIn);

}  // namespace
