// The level generator: packs a lot from a few constraints (colours, trucks, the lot's
// size, VIP trucks, mystery cars, a booth), then keeps only results the solver wins and
// that leave no softlock, and among those the one whose share of winning random tap
// orders comes nearest the share asked for. Levels are made with it and tuned by hand.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tools {

// The outline of the lot's car grid. Holes fall at random wherever there are more slots
// than cars.
enum class LotShape {
    Block,   // a full rectangle
    Aisle,   // two blocks with an empty column between them, a way in from the queue
    Steps,   // the rows narrow towards the queue, one column each side every second row
    Funnel,  // the rows narrow away from the queue
    Islands, // blocks two columns wide with an empty column between them
};
const char* ShapeName(LotShape shape);
std::optional<LotShape> ShapeNamed(const std::string& name);

struct LotPlan {
    std::string name = "Level";
    int colours = 3;
    int trucks = 4;
    int columns = 6;        // columns of the lot's car grid (at most 9)
    int rows = 3;           // rows of it
    // Of those rows, this many hold cars turned across (two columns wide, one unit deep):
    // a turned row takes half the height of an upright one, so a phone's height holds more
    // rows, and a turned car stands in the way of the two columns under it. The two bottom
    // rows stay upright; the turned ones are spread over the rows above.
    int turnedRows = 0;
    int vipTrucks = 0;      // trucks with one VIP place and a VIP car for it
    int mystery = 0;        // cars that hide their colour
    int boothCars = 0;      // cars held in a booth on the lot's left (0: no booth)
    LotShape shape = LotShape::Block;
    // How closely the cars' places follow the lane: the cars nearest the way out are those
    // of the trucks that come first, give or take this many trucks (a normal spread); a
    // booth lets its cars out in that order too. Below 0: no order at all, every car
    // anywhere. A small spread makes a lot easy to read however many colours it has.
    double spread = -1;
    // Ordered lots only: how deep the first trucks' colours are buried. 0: the first
    // trucks' cars nearest the way out; 1: the last trucks' cars there, so every early
    // colour must be dug out through later ones, which fill the queue meanwhile; between,
    // a mix. A lot that asks for colours not yet free is what a thinking player can lose.
    double bury = 0;
    // Booths inside the lot (0 to 2, on its bottom corners, facing the queue) that share
    // `boothCars` when the lot is wider than a booth beside it would leave room for; they
    // let a car out only once the one before has driven off their mouth.
    int innerBooths = 0;
    // The lot stands in the grid's bottom left corner, against its edge, instead of under
    // the loading stop: only its top row and its right column are open at first.
    bool corner = false;
    double targetShare = 0.3;  // the share of random tap orders that should win
    // When at least 0: the thinking player's win share asked instead (tools/Thinker.h),
    // measured in `thinkRuns` games; the random share is then only reported.
    double targetThink = -1;
    int thinkRuns = 120;
    int tries = 40;            // candidates looked at
    int runs = 300;            // random orders per candidate
    // The nearest few candidates measured again with this many fresh random orders before
    // one is chosen (0: not), so that a candidate is not picked for a lucky first count.
    int recheckRuns = 0;
    int recheckCandidates = 6;
    std::uint64_t censusStates = 50000;  // bound of the softlock census of the one chosen
};

struct GenResult {
    std::optional<nlohmann::json> level;  // the level file's content
    double share = 0;                     // its random win share
    double think = -1;                    // the thinking player's, when asked for
    int candidates = 0;                   // looked at
    int kept = 0;                         // solvable, no softlock
    // Why the others were dropped: the checks refused them, the solver found no win
    // within its bound, random play ran into a softlock.
    int refused = 0, unsolved = 0, softlocked = 0;
};

GenResult Generate(const LotPlan& plan, std::uint32_t seed);

// How many cars the plan's lot holds, with this many booths inside it.
int SlotCount(const LotPlan& plan, int innerBooths);

// One candidate from a seed, unchecked.
nlohmann::json Pack(const LotPlan& plan, std::uint32_t seed);

// The same level written one car a line, as the shipped levels are.
std::string LevelText(const nlohmann::json& level);

}  // namespace tools
