/*
 * Plays whole games on the rules model by scoring the positions that taps lead to. PlayThinking
 * loops until the level is decided or no step is left: it lists the moves, may spend an ability,
 * else taps carelessly or asks Thinking::Best, then takes the step through After. Best and Value
 * call each other, one tap less deep each time, and work on copies, so the search leaves the real
 * game untouched. The revealed flags travel with the model in Position, because the list of moves
 * is made from both. The last two functions turn such games into a win share or named steps.
 */
#include "tools/Thinker.h"

#include <algorithm>

#include "level/rules/FromLevel.h"
#include "tools/Bot.h"

namespace tools {

namespace {

// Meant to lie far above a count of taps, so that a win or a loss outweighs it. Value compares
// with it exactly, so Openness must return it unchanged.
constexpr double kWin = 1e6;

struct Position {
    rules::LevelModel m;
    std::vector<std::uint8_t> revealed;
};

// Reveal runs on the model as the move left it, so the flags match the position returned.
Position After(const LotMap& lot, const Position& p, const Move& mv) {
    Position next = p;
    Apply(next.m, mv);
    Reveal(lot, next.m, next.revealed);
    return next;
}

// How good a position looks to the player: a won level best, a lost or stuck one worst,
// else the taps it leaves open.
double Openness(const rules::LevelModel& m, std::size_t moves) {
    if (m.status() == rules::LevelStatus::Won) return kWin;
    if (m.status() == rules::LevelStatus::Lost || moves == 0) return -kWin;
    return static_cast<double>(moves);
}

struct Thinking {
    const LotMap& lot;
    const ThinkerOptions& o;

    // The value of a position seen `depth` taps ahead, the player playing its own way
    // from there: boarding what fits, else the best park.
    double Value(const Position& p, int depth) const {
        const std::vector<Move> moves = MovesOf(lot, p.m, p.revealed);
        const double here = Openness(p.m, moves.size());
        if (depth <= 0 || here == kWin || here == -kWin) return here;
        return Best(p, Candidates(moves), depth).second;
    }

    // A car that fits the truck is boarded; only when none does is a park chosen.
    static std::vector<Move> Candidates(const std::vector<Move>& moves) {
        std::vector<Move> board;
        for (const Move& mv : moves)
            if (mv.toTruck) board.push_back(mv);
        return board.empty() ? moves : board;
    }

    // The best of `moves` by what it leaves open, the `breadth` best looked at deeper.
    std::pair<Move, double> Best(const Position& p, const std::vector<Move>& moves, int depth) const {
        std::vector<std::pair<double, std::size_t>> scored;
        std::vector<Position> next;
        next.reserve(moves.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            next.push_back(After(lot, p, moves[i]));
            scored.push_back({Openness(next.back().m, MovesOf(lot, next.back().m, next.back().revealed).size()), i});
        }
        std::stable_sort(scored.begin(), scored.end(), [](auto& a, auto& b) { return a.first > b.first; });
        // Only the first `breadth` entries get a deeper score; the rest keep their one-tap score
        // and still compete. With depth 2 and breadth 3, five parks leaving 6, 5, 4, 3 and 2 taps
        // have the first three scored again; if those fall to 2, 1 and 1, the fourth wins with 3.
        if (depth > 1)
            for (std::size_t k = 0; k < scored.size() && k < static_cast<std::size_t>(o.breadth); ++k)
                if (std::abs(scored[k].first) < kWin) scored[k].first = Value(next[scored[k].second], depth - 1);
        // Equal scores go to the move listed first, whatever order the sort left. `moves` must not
        // be empty, or `best` points at nothing.
        const auto best = std::max_element(scored.begin(), scored.end(), [](auto& a, auto& b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        });
        return {moves[best->second], best->first};
    }
};

}  // namespace

ThinkerGame PlayThinking(const LotMap& lot, const level::LevelDef& def, std::mt19937& rng, const ThinkerOptions& o) {
    ThinkerGame g;
    Position p{rules::ModelOf(def), std::vector<std::uint8_t>(static_cast<std::size_t>(lot.carCount()), 0)};
    Reveal(lot, p.m, p.revealed);
    const Thinking think{lot, o};
    int liftsLeft = o.abilities.lifts;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    while (p.m.status() == rules::LevelStatus::Playing) {
        const std::vector<Move> moves = MovesOf(lot, p.m, p.revealed);
        const bool boards = std::any_of(moves.begin(), moves.end(), [](const Move& mv) { return mv.toTruck; });
        // With 5 spots, 4 waiting cars give 4 + 1 >= 5: one more parked car fills the queue.
        const bool nearlyFull = static_cast<int>(p.m.waiting().size()) + 1 >= p.m.queueCapacity();
        std::optional<Move> pick;
        if (!boards && nearlyFull && o.abilities.extraSpots && !p.m.extraSpotsOpen()) {
            const std::vector<Move> open = AbilityMovesOf(lot, p.m, p.revealed, true, 0);
            if (!open.empty()) pick = open.front();
        }
        if (!pick && !boards && (nearlyFull || moves.empty()) && liftsLeft != 0) {
            const std::vector<Move> lifts = AbilityMovesOf(lot, p.m, p.revealed, false, liftsLeft);
            if (!lifts.empty()) {
                pick = think.Best(p, lifts, 1).first;
                // A count below 0 is not reduced, so the lifts then have no end.
                if (liftsLeft > 0) --liftsLeft;
            }
        }
        if (!pick) {
            if (moves.empty()) break;
            // The careless tap is drawn from all moves, parks included even when a car could
            // board.
            if (chance(rng) < o.careless)
                pick = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(rng)];
            else
                pick = think.Best(p, Thinking::Candidates(moves), o.lookahead).first;
        }
        p = After(lot, p, *pick);
        g.steps.push_back(*pick);
    }
    g.status = p.m.status();
    return g;
}

double ThinkingWinShare(const level::LevelDef& def, int runs, std::uint32_t seed, const ThinkerOptions& options) {
    const LotMap lot(def);
    std::mt19937 rng(seed);
    int wins = 0;
    // One generator runs through all the games, so each goes on from where the last left the
    // draws.
    for (int i = 0; i < runs; ++i) wins += PlayThinking(lot, def, rng, options).status == rules::LevelStatus::Won;
    return runs ? static_cast<double>(wins) / runs : 0.0;
}

std::vector<std::string> ThinkingOrder(const level::LevelDef& def, std::uint32_t seed, int levelIndex, bool abilities) {
    const LotMap lot(def);
    std::mt19937 rng(seed);
    ThinkerOptions o;
    if (abilities) o.abilities = AbilitiesAt(levelIndex, 1);
    const auto names = CarNames(def);
    std::vector<std::string> order;
    for (const Move& mv : PlayThinking(lot, def, rng, o).steps) {
        if (mv.kind == Move::Kind::ExtraSpots) order.emplace_back(kExtraSpotsStep);
        else if (mv.kind == Move::Kind::Lift) order.push_back(LiftStep(names[static_cast<std::size_t>(mv.car)]));
        else order.push_back(names[static_cast<std::size_t>(mv.car)]);
    }
    return order;
}

}  // namespace tools
