/*
 * Searches a level's tap orders depth first and reports a winning order with counts of states,
 * wins, losses and softlocks. Solve builds the start model and a Walk; Visit drops a state already
 * seen, lists its steps, has Prune thin them, then plays each on a copy of the model and visits
 * the result. ListMoves holds the tap rules for two callers: Visit judges reach from cached bits,
 * MovesOf by flooding the lot. Whoever steps a model must call Reveal after each Apply, since
 * hidden mystery cars are left out of the lists.
 */
#include "tools/Solver.h"

#include <algorithm>
#include <string>

#include "level/rules/FromLevel.h"
#include "tools/Bot.h"
#include "tools/SearchState.h"

namespace tools {

std::vector<std::string> CarNames(const level::LevelDef& def) {
    std::vector<std::string> names;
    for (const auto& c : def.cars) names.push_back(c.name);
    for (const auto& b : def.booths)
        for (const auto& c : b.cars) names.push_back(c.name);
    return names;
}

namespace {

// Matches on colour alone, so a VIP and an ordinary car of one colour both add to the number
// DecideTap is given.
int SameColourWaiting(const rules::LevelModel& m, CarColor c) {
    int n = 0;
    for (int w : m.waiting()) n += m.cars()[static_cast<std::size_t>(w)].kind.color == c;
    return n;
}


// The taps that do something now, given a judge of whether a car can reach where it
// would drive: `reaches(car, toTruck)`.
template <class Reaches>
std::vector<Move> ListMoves(const LotMap& lot, const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed,
                            Reaches&& reaches) {
    std::vector<Move> moves;
    const rules::TruckFill* truck = m.mainTruck();
    if (m.status() != rules::LevelStatus::Playing || !truck) return moves;
    // Guards the spot judge: without a free spot reaches(c, false) is not asked, so MovesOf does
    // not look up the target of a negative spot.
    const bool spotFree = m.NextSpot() >= 0;
    const auto& cars = m.cars();
    std::vector<Move> queued;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // Cars skipped here or as hidden mysteries do not reach the tutorial break below, so that
        // break falls on the first car still in the lot that may be tapped, even if it has no way
        // out.
        if (!cars[i].inLot) continue;
        const int c = static_cast<int>(i);
        if (lot.mystery(c) && !revealed[i]) continue;
        const rules::TapDecision d = rules::DecideTap(*truck, cars[i].kind, SameColourWaiting(m, cars[i].kind.color));
        // The decision is final for this state: a car meant for the truck whose way there is
        // blocked gets no tap to the queue instead.
        if (d.toTruck) {
            if (reaches(c, true)) moves.push_back({c, true});
        } else if (spotFree && reaches(c, false)) {
            queued.push_back({c, false});
        }
        // The tutorial hand holds back every tap but on its car, the first of the list.
        if (lot.tutorial()) break;
    }
    moves.insert(moves.end(), queued.begin(), queued.end());
    return moves;
}

}  // namespace

std::vector<Move> MovesOf(const LotMap& lot, const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed) {
    // Each target is flooded at most once, on the first car that asks about it. For a level not
    // being played blocked stays empty, which is fine because ListMoves returns before it asks the
    // judge.
    std::vector<std::uint8_t> blocked, toTruck, toSpot;
    bool truckFlooded = false, spotFlooded = false;
    const int spot = m.NextSpot();
    if (m.status() == rules::LevelStatus::Playing) lot.Occupancy(m, blocked);
    return ListMoves(lot, m, revealed, [&](int c, bool truck) {
        if (truck) {
            if (!truckFlooded) lot.Flood(blocked, lot.truckTarget(), toTruck), truckFlooded = true;
            return lot.CanLeave(c, lot.truckTarget(), blocked, toTruck);
        }
        if (!spotFlooded) lot.Flood(blocked, lot.spotTarget(spot), toSpot), spotFlooded = true;
        return lot.CanLeave(c, lot.spotTarget(spot), blocked, toSpot);
    });
}

void Reveal(const LotMap& lot, const rules::LevelModel& m, std::vector<std::uint8_t>& revealed) {
    for (int c = 0; c < lot.carCount(); ++c)
        if (lot.mystery(c) && !revealed[static_cast<std::size_t>(c)] && m.cars()[static_cast<std::size_t>(c)].inLot &&
            lot.Revealed(c, m))
            revealed[static_cast<std::size_t>(c)] = 1;
}

// A charges value of kAnyLifts (-1) counts as not 0, so it allows the extra spots and passes
// through as unlimited lifts; 3 gives three lifts but still one opening of the spots.
Abilities AbilitiesAt(int levelIndex, int charges) {
    Abilities a;
    a.extraSpots = rules::ExtraSpotsUnlocked(levelIndex) && charges != 0;
    a.lifts = rules::HelicopterUnlocked(levelIndex) ? charges : 0;
    return a;
}

// The toTruck flag is not handed on: the model settles the destination itself, so a step should
// come from a list made for this very state.
void Apply(rules::LevelModel& m, const Move& step) {
    switch (step.kind) {
        case Move::Kind::Tap: m.Tap(step.car); break;
        case Move::Kind::ExtraSpots: m.OpenExtraSpots(); break;
        case Move::Kind::Lift: m.Lift(step.car); break;
    }
}

std::vector<Move> AbilityMovesOf(const LotMap& lot, const rules::LevelModel& m,
                                 const std::vector<std::uint8_t>& revealed, bool extraSpots, int liftsLeft) {
    std::vector<Move> moves;
    if (m.status() != rules::LevelStatus::Playing) return moves;
    if (extraSpots && !m.extraSpotsOpen()) {
        // Opening the spots changes the model, so whether it would work is tried on a copy.
        rules::LevelModel probe = m;
        if (probe.OpenExtraSpots()) moves.push_back({-1, false, Move::Kind::ExtraSpots});
    }
    if (liftsLeft != 0)
        for (int c = 0; c < lot.carCount(); ++c)
            if (m.CanLift(c) && (!lot.mystery(c) || revealed[static_cast<std::size_t>(c)]))
                moves.push_back({c, true, Move::Kind::Lift});
    return moves;
}

namespace {

using search::FreeStanding;
using search::FindFreeStanding;
using search::ReachCache;
using search::StateCodec;
using search::WordTable;
using search::Bit;

struct Walk {
    const level::LevelDef& def;
    const LotMap& lot;
    const SolveOptions& options;
    FreeStanding fs;
    // Members are built in the order declared: codec needs fs, reach needs codec's lotWords, and
    // seen and key need codec's words, so these fields must not be reordered.
    StateCodec codec;
    ReachCache reach;
    WordTable seen;
    std::vector<std::string> names;
    SolveResult result;
    std::vector<Move> path;
    // One buffer for all depths, with a last word for the lifts used. Its content matters only
    // from Encode to Insert, before Visit recurses and overwrites it.
    std::vector<std::uint64_t> key;
    bool stop = false;

    Walk(const level::LevelDef& d, const LotMap& l, const SolveOptions& o, const rules::LevelModel& start)
        : def(d), lot(l), options(o), fs(FindFreeStanding(d, l)), codec(l, start, fs, o.symmetry),
          reach(l, codec.lotWords()), seen(codec.words() + 1), names(CarNames(d)),
          key(static_cast<std::size_t>(codec.words() + 1)) {}

    std::vector<std::string> NamesOf(const std::vector<Move>& steps) const {
        std::vector<std::string> out;
        for (const Move& mv : steps) {
            if (mv.kind == Move::Kind::ExtraSpots) out.emplace_back(kExtraSpotsStep);
            else if (mv.kind == Move::Kind::Lift) out.push_back(LiftStep(names[static_cast<std::size_t>(mv.car)]));
            else out.push_back(names[static_cast<std::size_t>(mv.car)]);
        }
        return out;
    }

    // A state still being played.
    void Visit(const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed, int liftsUsed) {
        codec.Encode(m, revealed, key.data());
        // With a limited number of lifts, the same lot after one lift and after two are different
        // states, as they can still do different things. With none or unlimited lifts the count
        // changes nothing, so the word stays 0 and such states merge.
        key.back() = options.abilities.lifts > 0 ? static_cast<std::uint64_t>(liftsUsed) : 0;
        bool added = false;
        seen.Insert(key.data(), added);
        if (!added) return;
        ++result.states;
        // The state that reaches the bound is counted but its steps are not tried.
        if (result.states >= options.maxStates) {
            stop = true;
            return;
        }
        // These pointers lead into the cache's own vector, which a deeper Visit may grow or clear,
        // so the taps must be listed before the loop below recurses.
        const ReachCache::Reach r = reach.Of(m);
        std::vector<Move> moves =
            ListMoves(lot, m, revealed, [&](int c, bool truck) { return Bit(truck ? r.truck : r.spot, c); });
        const Abilities& ab = options.abilities;
        // Unlimited is kept as it is rather than subtracted from; with 2 lifts and 1 used, 1 is
        // left, and at 0 no lift is listed.
        const int liftsLeft = ab.lifts == kAnyLifts ? kAnyLifts : ab.lifts - liftsUsed;
        const std::vector<Move> more =
            ab.any() ? AbilityMovesOf(lot, m, revealed, ab.extraSpots, liftsLeft) : std::vector<Move>{};
        if (moves.empty() && std::none_of(more.begin(), more.end(), [](const Move& mv) { return mv.kind == Move::Kind::Lift; })) {
            // The game ends this as a failure: no tap moves a car and no lift is left.
            ++result.softlocks;
            if (result.softlockOrders.size() < 5) result.softlockOrders.push_back(NamesOf(path));
            return;
        }
        moves.insert(moves.end(), more.begin(), more.end());
        Prune(m, moves);
        for (const Move& mv : moves) {
            rules::LevelModel next = m;
            Apply(next, mv);
            path.push_back(mv);
            if (next.status() == rules::LevelStatus::Won) {
                ++result.winningTaps;
                if (!result.won) {
                    result.won = true;
                    result.order = path;
                }
                if (!options.wholeCensus) stop = true;
            } else if (next.status() == rules::LevelStatus::Lost) {
                ++result.losingTaps;
            } else {
                // A copy, so that what one step reveals does not leak into the steps tried after
                // it.
                std::vector<std::uint8_t> shown = revealed;
                Reveal(lot, next, shown);
                Visit(next, shown, liftsUsed + (mv.kind == Move::Kind::Lift));
            }
            path.pop_back();
            // The flag is shared by all depths, so each caller's loop ends here in turn as well.
            if (stop) return;
        }
    }

    void Prune(const rules::LevelModel& m, std::vector<Move>& moves) {
        const rules::TruckFill* truck = m.mainTruck();
        // Dominance: a free-standing car straight onto an ordinary truck.
        if (options.dominance && !options.wholeCensus && !options.abilities.any())
            for (const Move& mv : moves)
                if (mv.toTruck && fs.group[static_cast<std::size_t>(mv.car)] >= 0 && truck && !truck->vip &&
                    !m.cars()[static_cast<std::size_t>(mv.car)].kind.vip) {
                    // The list copies mv before the old elements go; the loop's iterators are dead
                    // after this, so the return must follow at once.
                    moves = {mv};
                    return;
                }
        // Symmetry: of free-standing cars alike in kind, destination and group, the first.
        if (!options.symmetry) return;
        std::vector<Move> kept;
        for (const Move& mv : moves) {
            // The extra-spots step has car -1 and is kept without a group lookup. For the rest,
            // comparing kind first below keeps that -1 from being used as an index. If cars 3 and
            // 7 are alike in one group and both go to the truck, the tap on 7 is dropped, while a
            // lift of 3 stays beside its tap.
            const int g = mv.car >= 0 ? fs.group[static_cast<std::size_t>(mv.car)] : -1;
            bool twin = false;
            if (g >= 0)
                for (const Move& k : kept)
                    if (k.kind == mv.kind && fs.group[static_cast<std::size_t>(k.car)] == g && k.toTruck == mv.toTruck &&
                        m.cars()[static_cast<std::size_t>(k.car)].kind == m.cars()[static_cast<std::size_t>(mv.car)].kind)
                        twin = true;
            if (!twin) kept.push_back(mv);
        }
        moves = std::move(kept);
    }
};

}  // namespace

SolveResult Solve(const level::LevelDef& def, const SolveOptions& options) {
    LotMap lot(def);
    rules::LevelModel start = rules::ModelOf(def);
    Walk w(def, lot, options, start);
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, start, revealed);
    if (start.status() == rules::LevelStatus::Won) {
        w.result.won = true;
        w.result.winningTaps = 1;
    } else if (start.status() == rules::LevelStatus::Playing) {
        w.Visit(start, revealed, 0);
    }
    // Only the result is moved out; NamesOf below still reads the walk's names.
    SolveResult r = std::move(w.result);
    // Complete when the walk was not cut short by the bound: a first win ends a plain
    // solve early, and that is an answer too.
    r.exhaustive = !w.stop || (r.won && !options.wholeCensus && r.states < options.maxStates);
    r.names = w.NamesOf(r.order);
    // The fullest the queue gets along the winning order.
    rules::LevelModel m = rules::ModelOf(def);
    // The walk keeps no queue lengths, so the order is replayed on a fresh model and measured
    // after each step. Without a win the order is empty and both figures stay 0.
    for (const Move& step : r.order) {
        Apply(m, step);
        r.maxWaiting = std::max(r.maxWaiting, static_cast<int>(m.waiting().size()));
        r.abilitySteps += step.kind != Move::Kind::Tap;
    }
    return r;
}

}  // namespace tools
