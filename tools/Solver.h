// The level solver: searches tap orders over the rules model, each tap resolved to rest
// before the next, the way a player plays, with the lot's paths judged by LotMap.
//
// The search is a depth-first walk over the states of the level still being played, each
// looked at once. A state is stored packed and merged with those that differ from it only
// in names: a car that has left the lot counts by its kind and its spot alone, and of
// free-standing twins in the lot only how many are left. Which cars can reach where
// they would drive is worked out once per set of cars in the lot and booked spots.
// Two more things keep the walk small:
// - symmetry: cars that are interchangeable right now (same colour and kind, both free to
//   leave, going to the same place, and neither standing in anybody's way, so that the
//   lot after either tap blocks the same cells for every other car) lead to states that
//   are the same up to those cars' names; only the first of them is tried;
// - dominance: a car that can board the truck at once and whose cells block nobody (no
//   other car, no probe, no booth) is boarded before anything else is tried: boarding it
//   later can only have spent queue room in between, since the truck takes it in any
//   order.
// Taps straight to the truck are tried before taps to the queue, so a winning order turns
// up early. The walk continues past the first win only when asked for the whole census
// (dead ends, softlocks), which also proves a level unwinnable when no win is found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelTemplate.h"
#include "tools/LotMap.h"

namespace tools {

// The abilities a search may use: the extra spots (once a level, as in the game) and the
// helicopter's charges. None by default: a level must be winnable by a player who has
// spent every charge and watches no ad.
struct Abilities {
    bool extraSpots = false;
    int lifts = 0;  // helicopter charges, or kAnyLifts
    bool any() const { return extraSpots || lifts != 0; }
};
// As many lifts as the player likes: a rewarded ad grants another charge at any time.
inline constexpr int kAnyLifts = -1;
// What the level at this index unlocks, with this many charges of each.
Abilities AbilitiesAt(int levelIndex, int charges);

struct SolveOptions {
    bool wholeCensus = false;          // keep going after the first win
    std::uint64_t maxStates = 5000000; // a bound on the walk; reaching it leaves the answer open
    bool symmetry = true;              // try one of interchangeable cars only
    bool dominance = true;             // board a car that blocks nobody first (off in a census:
                                       // a dead end off that line must still be found, and
                                       // off with abilities, which it was not shown to keep)
    Abilities abilities;
};

// One step of a tap order: a tap on a car, the extra-spots button, or the helicopter
// lifting a car.
struct Move {
    enum class Kind { Tap, ExtraSpots, Lift };
    int car = -1;
    bool toTruck = false;  // a tap: the car drives onto the truck
    Kind kind = Kind::Tap;
};
// Plays the step on the model.
void Apply(rules::LevelModel& m, const Move& step);

struct SolveResult {
    bool won = false;
    bool exhaustive = false;           // every reachable state was seen
    std::vector<Move> order;           // a winning order
    std::vector<std::string> names;    // the same as the bot's steps: car names, "+spots", "+lift:NAME"
    std::uint64_t states = 0;          // states still being played, each seen once
    std::uint64_t losingTaps = 0;      // steps from those states that lose the level: dead ends
    std::uint64_t winningTaps = 0;     // steps from those states that win it
    // States where no tap does anything, no lift is left (a charge, or an ad for one,
    // among the search's abilities) and the level is neither won nor lost: the orders that
    // reach them (a few), and how many there are. The game ends such a state as a failure;
    // the extra spots alone do not keep it going.
    std::uint64_t softlocks = 0;
    std::vector<std::vector<std::string>> softlockOrders;
    int maxWaiting = 0;                // the most cars waiting at once along `order`
    int abilitySteps = 0;              // of `order`
};

// The cars of the level by model index: their names (lot cars, then each booth's cars).
std::vector<std::string> CarNames(const level::LevelDef& def);

// The taps that do something now, in the order the solver tries them. `revealed` is per
// car: a mystery car that has been revealed.
std::vector<Move> MovesOf(const LotMap& lot, const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed);
// The ability steps open now: the extra spots while closed and allowed, a lift of each car
// the helicopter may take (a hidden mystery car is not lit) while `liftsLeft` is not 0.
std::vector<Move> AbilityMovesOf(const LotMap& lot, const rules::LevelModel& m,
                                 const std::vector<std::uint8_t>& revealed, bool extraSpots, int liftsLeft);
// After a step: mystery cars whose probe is free now are revealed for good.
void Reveal(const LotMap& lot, const rules::LevelModel& m, std::vector<std::uint8_t>& revealed);

SolveResult Solve(const level::LevelDef& def, const SolveOptions& options = {});

}  // namespace tools
