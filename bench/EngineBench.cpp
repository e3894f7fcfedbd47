// The cost of one frame of the engine itself, with the game's load in mind: a level holds
// about a thousand components with per-frame hooks and a couple of hundred routines. Each
// frame figure comes with its share of a 16.7 ms frame ("ppm_of_16.7ms"), and with a peer
// measured in the same run: the same number of virtual Update calls and coroutine resumes
// made straight from a plain loop, the floor any frame loop pays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

#include "engine/Engine.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kFrameBudget = 0.0167;  // seconds

struct Idle : eng::Component {
    void Update() override {}
};

eng::Routine LongWaits() {
    for (;;) co_await eng::WaitForSeconds{1000.0};
}

eng::Routine EveryFrame() {
    for (;;) co_await eng::NextFrame{};
}

// The share of the 16.7 ms budget one frame takes, in parts per million (100 ppm is 0.01 %).
void ReportShare(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    const double perFrame = std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["ppm_of_16.7ms"] = perFrame / kFrameBudget * 1e6;
}

// components: objects with an empty Update; routines: routines on the first of them.
void RunFrames(benchmark::State& state, int components, int routines, eng::Routine (*body)()) {
    eng::Engine engine;
    std::vector<Idle*> idle;
    for (int i = 0; i < components; ++i) idle.push_back(engine.CreateObject("Idle")->AddComponent<Idle>());
    for (int i = 0; i < routines; ++i) idle[static_cast<std::size_t>(i) % idle.size()]->StartCoroutine(body());
    for (int i = 0; i < 3; ++i) engine.Step(kDt);  // past the Starts
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) engine.Step(kDt);
    ReportShare(state, std::chrono::steady_clock::now() - begin);
}

void BM_Frame_Empty(benchmark::State& state) { RunFrames(state, 1, 0, LongWaits); }
BENCHMARK(BM_Frame_Empty);

// 1,000 idle components and 200 routines in long game-time waits: the routines are looked
// at every frame but never resume.
void BM_Frame_1000Idle_200Waiting(benchmark::State& state) { RunFrames(state, 1000, 200, LongWaits); }
BENCHMARK(BM_Frame_1000Idle_200Waiting);

// The same with 200 routines that resume every frame.
void BM_Frame_1000Idle_200EveryFrame(benchmark::State& state) { RunFrames(state, 1000, 200, EveryFrame); }
BENCHMARK(BM_Frame_1000Idle_200EveryFrame);

// A level reload: the frame that tears down 1,000 objects (with 200 routines mid-wait) and
// builds them again, as retrying a level does.
void BM_Frame_SceneReload_1000Objects(benchmark::State& state) {
    eng::Engine engine;
    engine.RegisterScene(1, {"Level", [](eng::Engine& e) {
                                 std::vector<Idle*> idle;
                                 for (int i = 0; i < 1000; ++i) idle.push_back(e.CreateObject("Idle")->AddComponent<Idle>());
                                 for (int i = 0; i < 200; ++i) idle[static_cast<std::size_t>(i)]->StartCoroutine(LongWaits());
                             }});
    engine.LoadSceneImmediate(1);
    engine.Step(kDt);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.LoadScene(1);
        engine.Step(kDt);
    }
    ReportShare(state, std::chrono::steady_clock::now() - begin);
}
BENCHMARK(BM_Frame_SceneReload_1000Objects);

// The peer: 1,000 virtual Update calls and 200 coroutine resumes from a plain loop, the
// work the frames above cannot do without.
struct Bare {
    struct promise_type {
        Bare get_return_object() { return Bare{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};

Bare BareLoop() {
    for (;;) co_await std::suspend_always{};
}

void BM_Peer_1000VirtualUpdates_200Resumes(benchmark::State& state) {
    std::vector<std::unique_ptr<eng::Component>> comps;
    for (int i = 0; i < 1000; ++i) comps.push_back(std::make_unique<Idle>());
    std::vector<Bare> routines;
    for (int i = 0; i < 200; ++i) routines.push_back(BareLoop());
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& c : comps) c->Update();
        for (auto& r : routines) r.h.resume();
        benchmark::ClobberMemory();
    }
    ReportShare(state, std::chrono::steady_clock::now() - begin);
    for (auto& r : routines) r.h.destroy();
}
BENCHMARK(BM_Peer_1000VirtualUpdates_200Resumes);

}  // namespace
