#include "tools/Stats.h"

#include <algorithm>
#include <random>

#include "level/rules/FromLevel.h"
#include "tools/Thinker.h"

namespace tools {

namespace {

struct RandomRun {
    rules::LevelStatus status = rules::LevelStatus::Playing;
    bool softlocked = false;
    int taps = 0;
};

// With `abilities`, the blind player still taps at random but presses an ability's button
// when it plainly helps, as a player would: the extra spots when one more car would fill
// the queue, the helicopter when one more car would fill the queue or no car it can tap
// goes to the truck, and the helicopter lights one that would.
RandomRun PlayRandomly(const LotMap& lot, const level::LevelDef& def, std::mt19937& rng, const Abilities& abilities = {}) {
    RandomRun r;
    rules::LevelModel m = rules::ModelOf(def);
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, m, revealed);
    int liftsLeft = abilities.lifts;
    while (m.status() == rules::LevelStatus::Playing) {
        const std::vector<Move> moves = MovesOf(lot, m, revealed);
        if (moves.empty()) {
            // Nothing to tap: the game keeps the level going only while a lift is left.
            const std::vector<Move> lifts = liftsLeft != 0 ? AbilityMovesOf(lot, m, revealed, false, liftsLeft) : std::vector<Move>{};
            if (lifts.empty()) {
                r.softlocked = true;
                break;
            }
            Apply(m, lifts[std::uniform_int_distribution<std::size_t>(0, lifts.size() - 1)(rng)]);
            if (liftsLeft > 0) --liftsLeft;
            Reveal(lot, m, revealed);
            continue;
        }
        Move pick = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng)];
        if (abilities.extraSpots && !m.extraSpotsOpen() &&
            static_cast<int>(m.waiting().size()) + 1 >= m.queueCapacity()) {
            const std::vector<Move> open = AbilityMovesOf(lot, m, revealed, true, 0);
            if (!open.empty()) pick = open.front();
        } else if (liftsLeft != 0 &&
                   (static_cast<int>(m.waiting().size()) + 1 >= m.queueCapacity() ||
                    std::none_of(moves.begin(), moves.end(), [](const Move& mv) { return mv.toTruck; }))) {
            const std::vector<Move> lifts = AbilityMovesOf(lot, m, revealed, false, liftsLeft);
            if (!lifts.empty()) {
                pick = lifts[std::uniform_int_distribution<std::size_t>(0, lifts.size() - 1)(rng)];
                if (liftsLeft > 0) --liftsLeft;
            }
        }
        Apply(m, pick);
        Reveal(lot, m, revealed);
        r.taps += pick.kind == Move::Kind::Tap;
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

LevelStats StatsOf(const level::LevelDef& def, int runs, std::uint32_t seed, std::uint64_t censusStates, int levelIndex,
                   Abilities use, int thinkRuns) {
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
    // The same blind player with one charge of each ability the level unlocks (of those
    // `use` names).
    Abilities abilities = AbilitiesAt(levelIndex, 1);
    abilities.extraSpots = abilities.extraSpots && use.extraSpots;
    if (use.lifts == 0) abilities.lifts = 0;
    if (abilities.any()) {
        std::mt19937 withRng(seed);
        for (int i = 0; i < runs; ++i) {
            ++s.abilityRuns;
            s.winsWithAbilities += PlayRandomly(lot, def, withRng, abilities).status == rules::LevelStatus::Won;
        }
    }
    if (thinkRuns > 0) {
        s.thinkShare = ThinkingWinShare(def, thinkRuns, seed);
        if (abilities.any()) {
            ThinkerOptions t;
            t.abilities = abilities;
            s.thinkWithAbilities = ThinkingWinShare(def, thinkRuns, seed, t);
        }
    }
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
