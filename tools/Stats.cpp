#include "tools/Stats.h"

#include <random>

#include "gameplay/rules/FromLevel.h"

namespace tools {

namespace {

struct RandomRun {
    rules::LevelStatus status = rules::LevelStatus::Playing;
    bool softlocked = false;
    int taps = 0;
};

RandomRun PlayRandomly(const LotMap& lot, const level::LevelDef& def, std::mt19937& rng) {
    RandomRun r;
    rules::LevelModel m = rules::ModelOf(def);
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, m, revealed);
    while (m.status() == rules::LevelStatus::Playing) {
        const std::vector<Move> moves = MovesOf(lot, m, revealed);
        if (moves.empty()) {
            r.softlocked = true;
            break;
        }
        const auto pick = std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng);
        m.Tap(moves[pick].car);
        Reveal(lot, m, revealed);
        ++r.taps;
    }
    r.status = m.status();
    return r;
}

}  // namespace

double RandomWinShare(const level::LevelDef& def, int runs, std::uint32_t seed, int* softlocked) {
    LotMap lot(def);
    std::mt19937 rng(seed);
    int wins = 0, stuck = 0;
    for (int i = 0; i < runs; ++i) {
        const RandomRun r = PlayRandomly(lot, def, rng);
        wins += r.status == rules::LevelStatus::Won;
        stuck += r.softlocked;
    }
    if (softlocked) *softlocked = stuck;
    return runs ? static_cast<double>(wins) / runs : 0.0;
}

LevelStats StatsOf(const level::LevelDef& def, int runs, std::uint32_t seed, std::uint64_t censusStates) {
    LevelStats s;
    LotMap lot(def);
    std::mt19937 rng(seed);
    long long taps = 0;
    for (int i = 0; i < runs; ++i) {
        const RandomRun r = PlayRandomly(lot, def, rng);
        ++s.runs;
        s.wins += r.status == rules::LevelStatus::Won;
        s.lost += r.status == rules::LevelStatus::Lost;
        s.softlocked += r.softlocked;
        taps += r.taps;
    }
    s.meanTaps = runs ? static_cast<double>(taps) / runs : 0.0;
    SolveOptions o;
    o.wholeCensus = true;
    o.maxStates = censusStates;
    s.solved = Solve(def, o);
    if (!s.solved.won) {
        // The census ran out before a win: look for one alone.
        SolveResult quick = Solve(def);
        if (quick.won) {
            quick.exhaustive = false;
            quick.losingTaps = s.solved.losingTaps;
            quick.softlocks = s.solved.softlocks;
            s.solved = quick;
        }
    }
    s.queueSlack = rules::kQueueSpaces - s.solved.maxWaiting;
    return s;
}

}  // namespace tools
