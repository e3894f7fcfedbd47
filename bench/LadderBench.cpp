// The ladder: the solver over all 64 shipped levels (total, and the slowest level as a
// counter), with one charge of each ability the level unlocks as `solve` has by default
// (state.range(0) = 1) and with none (0), and the bot's play of all 64 through the
// headless driver, as game time over wall time (the counter "game_x_realtime"; the goal is
// at least 2,500), and the thinking player's games over the rules model, one a level (the
// stats command plays 500 a level each way).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>

#include "level/LevelTemplate.h"
#include "tools/Bot.h"
#include "tools/Solver.h"
#include "tools/Thinker.h"

namespace {

struct Shipped {
    std::string file;
    level::LevelDef def;
};

const std::vector<Shipped>& Ladder() {
    static const std::vector<Shipped> levels = [] {
        std::vector<Shipped> out;
        for (int n = 1; n <= 64; ++n) {
            const std::filesystem::path p = std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" /
                                            ((n < 10 ? "Level_0" : "Level_") + std::to_string(n) + ".json");
            std::ifstream in(p);
            std::stringstream s;
            s << in.rdbuf();
            auto r = level::ParseLevel(s.str(), p.string());
            if (r.level) out.push_back({p.string(), *r.level});
        }
        return out;
    }();
    return levels;
}

void BM_SolveAllLevels(benchmark::State& state) {
    const auto& levels = Ladder();
    double slowest = 0;
    for (auto _ : state) {
        for (const auto& l : levels) {
            tools::SolveOptions o;
            o.abilities = tools::AbilitiesAt(tools::IndexFromFileName(l.file), static_cast<int>(state.range(0)));
            const auto t0 = std::chrono::steady_clock::now();
            tools::SolveResult r = tools::Solve(l.def, o);
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            benchmark::DoNotOptimize(r.won);
        }
    }
    state.counters["levels"] = static_cast<double>(levels.size());
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_SolveAllLevels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BotPlaysAllLevels(benchmark::State& state) {
    const auto& levels = Ladder();
    std::vector<std::vector<std::string>> orders;
    for (const auto& l : levels) {
        // The orders `play` plays: a fresh player's one charge of each ability.
        tools::SolveOptions o;
        o.abilities = tools::AbilitiesAt(tools::IndexFromFileName(l.file), 1);
        orders.push_back(tools::Solve(l.def, o).names);
    }
    double game = 0, wall = 0;
    int won = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const tools::BotResult r =
                tools::PlayThrough(levels[i].def, levels[i].file, tools::IndexFromFileName(levels[i].file), orders[i]);
            game += r.gameSeconds;
            won += r.won;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["levels_won"] = static_cast<double>(won) / static_cast<double>(state.iterations());
    state.counters["game_x_realtime"] = wall > 0 ? game / wall : 0;
}
BENCHMARK(BM_BotPlaysAllLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ThinkingPlayerAllLevels(benchmark::State& state) {
    const auto& levels = Ladder();
    std::vector<tools::LotMap> lots;
    for (const auto& l : levels) lots.emplace_back(l.def);
    std::mt19937 rng(1);
    int won = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < levels.size(); ++i)
            won += tools::PlayThinking(lots[i], levels[i].def, rng, {}).status == rules::LevelStatus::Won;
    state.counters["games_per_s"] =
        benchmark::Counter(static_cast<double>(levels.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(won);
}
BENCHMARK(BM_ThinkingPlayerAllLevels)->Unit(benchmark::kMillisecond);

}  // namespace
