#include "tools/Ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace tools {

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// From level 11 on the ladder is designed on the thinking player (tools/Thinker.h), not on
// random play: random orders win next to nothing on any large lot, whatever its design,
// while the thinking player loses only where the order of the taps matters. The lots stand
// in the grid's corner, dense, so that only their top row and one side are open at first,
// and they grow along the ladder; what does not fit the lot waits in booths inside its
// bottom corners, buried under the rest.
//
// From level 21 on a saw-tooth on tall lots: four levels climb to a peak, the fifth is a
// breather. Levels 11 to 20 are small, and the abilities (12, 16) and the booth (19) come
// on dips between clearly harder levels.
struct Rung {
    int n;
    double think;  // the thinking player's win share asked
    bool peak;
    LotShape shape;
    int colours, trucks, vip, mystery, booth, innerBooths;
    int rows, turned;  // rows of cars, of them turned across
    int columns;
    double spread, bury;  // spread below 0: no order
};

// Named peaks of the saw-tooth, each the fourth level of its tooth.
bool IsPeak(int n) { return n >= 24 && (n - 24) % 5 == 0; }

constexpr int kColumns = 8, kRows = 5;

Rung RungOf(int n) {
    Rung r{};
    r.n = n;
    r.rows = kRows;
    r.columns = kColumns;
    static const LotShape kShapes[] = {LotShape::Block, LotShape::Aisle, LotShape::Steps, LotShape::Funnel,
                                       LotShape::Islands};
    if (n <= 20) {
        // Easy, small enough to read at a glance, growing by a truck every other level. The
        // extra spots (12), the helicopter (16) and the booth (19) come on a dip, between
        // levels clearly harder than they are; so does the loop's restart after level 10.
        const bool first = n == 12 || n == 16 || n == 19;
        r.think = first ? 0.975 : 0.82;
        r.trucks = 5 + (n - 11) / 2;
        r.colours = 3 + (n - 11) / 4;
        r.shape = kShapes[static_cast<std::size_t>(n % 4)];
        r.spread = 1.0;
        // The harder neighbours dig: a narrow, full lot with its early colours buried.
        r.bury = first ? 0.0 : 0.85;

        r.mystery = n == 14 || n == 18 ? 2 : 0;
        // Mystery cars come back on a lot a little fuller, so that even a player with both
        // abilities can lose it.
        if (n == 14) r.trucks += 1, r.colours += 1;
        r.vip = n == 13 || n == 17 ? 1 : 0;
        if (n == 19) r.booth = 6, r.innerBooths = 1;
        if (!first) r.columns = std::clamp((3 * r.trucks + kRows - 1) / kRows, 4, kColumns), r.shape = LotShape::Block;
        // The level after the loop's restart: five upright rows of 18 cars came out nearly
        // always won, so its lot is tall, the top rows turned across the ones under them.
        if (n == 11) r.rows = 6, r.turned = 2, r.colours = 5;
    } else {
        const int phase = (n - 20) % 5;  // 1..3 climbing, 4 the peak, 0 the breather
        const int tooth = (n - 21) / 5;
        const double t = (n - 21) / 43.0;
        static const double kTooth[5] = {0.90, 0.86, 0.75, 0.62, 0.0};
        r.peak = IsPeak(n);
        r.think = r.peak ? 0.42 - 0.14 * t : kTooth[phase];
        r.trucks = static_cast<int>(std::lround(12 + 5 * t)) + (r.peak ? 2 : 0) - (phase == 0 ? 1 : 0);
        // The last level is the largest, and buried deeper to stay a peak.
        if (n == 64) r.trucks = 20;
        r.colours = r.peak ? 6 : (phase == 0 ? 5 : 5 + (phase >= 2));
        // Tall lots of six to eight rows, the upper ones of cars turned across: a tooth
        // climbs from a block through an aisle to steps or a funnel, peaks on the tallest
        // block and breathes on islands.
        static const LotShape kToothShapes[5] = {LotShape::Islands, LotShape::Block, LotShape::Aisle, LotShape::Steps,
                                                 LotShape::Block};
        r.shape = kToothShapes[phase];
        // Every other tooth climbs to its third level on a full block instead, so that the
        // median lot holds as many cars as a lot with a booth in it can.
        if (phase == 3 && tooth % 2 == 0) r.shape = LotShape::Block;
        if (phase == 3 && tooth % 4 == 3) r.shape = LotShape::Funnel;
        r.rows = r.peak ? 8 : phase == 1 ? 6 + tooth % 3 : phase == 0 ? 7 : 6;
        r.turned = r.rows == 6 ? 2 : r.rows == 7 ? 4 : 6;
        r.spread = phase == 0 ? 1.5 : 3.0;
        r.bury = r.peak ? 0.5 : (phase == 3 ? 0.3 : 0.0);
        if (n == 64) r.bury = 0.75;
        r.vip = n % 3 == 0 ? 1 + (n > 45) : 0;
        r.mystery = n % 4 == 1 ? 2 + n / 25 : 0;
    }
    // What the lot's rows do not hold waits in booths inside its bottom corners.
    LotPlan lot;
    lot.columns = r.columns, lot.rows = r.rows, lot.turnedRows = r.turned, lot.shape = r.shape;
    const int cars = 3 * r.trucks;
    if (r.booth == 0 && cars > SlotCount(lot, 0)) {
        // One booth while it holds fewer than 24, as the second takes four cars' room (the
        // last level's 24 in one booth came out far too easy for its peak).
        r.innerBooths = cars - SlotCount(lot, 1) >= 24 ? 2 : 1;
        r.booth = std::max(0, cars - SlotCount(lot, r.innerBooths));
        if (r.booth == 0) r.innerBooths = 0;
    }
    return r;
}

// A level of the thinking player's ladder: a candidate nearest its share, and if none comes
// near, a colour more (harder) or fewer (easier), a few times.
GenResult TuneThinking(LotPlan plan, const Rung& rung, std::uint32_t seed) {
    GenResult best;
    auto gap = [&](double think) {
        const double t = std::clamp(think, 0.005, 0.995), a = std::clamp(plan.targetThink, 0.005, 0.995);
        return std::abs(std::log(t / (1 - t)) - std::log(a / (1 - a)));
    };
    for (int round = 0; round < 4; ++round) {
        GenResult r = Generate(plan, seed + static_cast<std::uint32_t>(rung.n * 101 + round));
        if (!best.level && !r.level) {
            best = r;
            // None kept: a colour fewer, as for a level too hard.
            if (plan.colours <= 3) break;
            --plan.colours;
            continue;
        }
        if (r.level && (!best.level || gap(r.think) < gap(best.think))) best = r;
        if (!r.level || gap(r.think) < 0.45) break;
        if (r.think > plan.targetThink && rung.peak) {
            // A peak too easy: its early colours buried deeper, and a colour more.
            plan.bury = std::min(1.0, plan.bury + 0.25);
            plan.colours = std::min(7, plan.colours + 1);
        } else if (r.think > plan.targetThink && plan.colours < 7) {
            ++plan.colours;
        } else if (r.think < plan.targetThink && plan.colours > 3) {
            --plan.colours;
        } else {
            break;
        }
    }
    return best;
}

// Levels 2 to 10, on random play: the trucks follow the curve of LadderPlans.
GenResult TuneEarly(LotPlan plan, int n, std::uint32_t seed) {
    GenResult best;
    // The ladder grows: later levels keep more trucks and colours even when easier.
    const int minTrucks = 3 + (n - 2) / 15, minColours = 2 + (n - 2) / 21;
    plan.trucks = std::max(plan.trucks, minTrucks);
    plan.colours = std::max(plan.colours, minColours);
    // Too easy or too hard for its place: one truck more or less, a few times.
    for (int round = 0; round < 6; ++round) {
        GenResult r = Generate(plan, seed + static_cast<std::uint32_t>(n * 101 + round));
        if (r.level && (!best.level || std::abs(std::log(r.share / plan.targetShare)) <
                                           std::abs(std::log(std::max(best.share, 1e-4) / plan.targetShare))))
            best = r;
        // Harder: one truck more; easier: one fewer, or one colour fewer once every
        // colour has only its one truck.
        auto easier = [&] {
            if (plan.trucks > std::max(plan.colours, minTrucks)) --plan.trucks;
            else if (plan.colours > minColours) --plan.colours;
        };
        if (!r.level) {
            easier();
            continue;
        }
        if (r.share > plan.targetShare * 1.6) ++plan.trucks;
        else if (r.share < plan.targetShare / 1.6) easier();
        else break;
        plan.rows = std::clamp((3 * plan.trucks + plan.columns - 1) / plan.columns, 2, 8);
    }
    return best;
}

}  // namespace

std::vector<LotPlan> LadderPlans() {
    std::vector<LotPlan> plans;
    for (int n = kLadderFirst; n <= kLadderLast; ++n) {
        LotPlan s;
        s.name = "Level_" + Two(n);
        // A saw-tooth: each block of five climbs to a peak on its fourth level, and the
        // fifth is a breather. The base falls from about a third of random orders won to
        // about one in a hundred at the end.
        const double t = (n - kLadderFirst) / double(kLadderLast - kLadderFirst);
        const double base = 0.35 * std::pow(0.012 / 0.35, t);
        static const double kTooth[5] = {1.6, 1.0, 0.7, 0.35, 2.2};
        const int phase = (n - 2) % 5;
        double share = base * kTooth[phase];
        // The first levels teach: each won by at least a quarter of random orders; then
        // none below about 3 % before the twenty-first.
        if (n <= 5) share = std::max(share, 0.4 - 0.03 * (n - 2));
        if (n <= 20) share = std::max(share, 0.06);
        s.targetShare = share;
        const double hard = -std::log10(std::max(share, 1e-4));  // 0.4 -> 0.4, 0.01 -> 2
        s.colours = std::clamp(2 + static_cast<int>(std::round(hard * 1.0 + t * 2.5)), 2, 7);
        s.trucks = std::clamp(static_cast<int>(std::round(2 + hard * 2.0 + t * 5)), s.colours, 14);
        s.columns = std::clamp(4 + static_cast<int>(std::round(t * 6 + hard)), 4, 9);
        s.rows = std::clamp((3 * s.trucks + s.columns - 1) / s.columns, 2, 8);
        // Variants: each first shown alone (the VIP truck at level 5, mystery cars at 10,
        // the booth at 19), then mixed in now and then.
        if (n == 5) s.vipTrucks = 1;
        if (n == 10) s.mystery = 2;
        if (n == 19) s.boothCars = 3;
        if (n > 10 && n % 3 == 0) s.vipTrucks = 1 + (n > 40);
        if (n > 19 && n % 4 == 1) s.mystery = 2 + n / 20;
        if (n > 19 && n % 6 == 2) s.boothCars = 3 + n / 32;
        if (n > 10 && n < 19 && n % 4 == 3) s.mystery = 2;
        // The extra spots come at level 12 and the helicopter at 16 with a level that
        // squeezes the queue: more colours in play at once than the queue holds.
        if (n == 12 || n == 16) {
            s.colours = std::max(s.colours, 4);
            s.trucks = std::max(s.trucks, 6);
            s.targetShare = std::max(0.07, s.targetShare * 0.7);
        }
        s.tries = 60;
        s.runs = 400;
        if (n > 10) {
            const Rung r = RungOf(n);
            s.targetThink = r.think;
            s.shape = r.shape;
            s.corner = true;
            s.columns = r.columns, s.rows = r.rows, s.turnedRows = r.turned, s.colours = r.colours, s.trucks = r.trucks;
            s.vipTrucks = r.vip, s.mystery = r.mystery, s.boothCars = r.booth, s.innerBooths = r.innerBooths;
            s.spread = r.spread, s.bury = r.bury;
            // The small lots before level 21 come in coarse steps of difficulty: more tries.
            s.tries = n <= 20 ? 16 : 8;
            s.runs = 200;
            s.thinkRuns = 100;
            s.recheckRuns = 300;
            s.recheckCandidates = 3;
        }
        plans.push_back(s);
    }
    return plans;
}

int MakeLadder(const std::string& dir, int from, int to, std::uint32_t seed) {
    int failed = 0;
    for (LotPlan plan : LadderPlans()) {
        const int n = std::stoi(plan.name.substr(6));
        if (n < from || n > to) continue;
        const GenResult best = n > 10 ? TuneThinking(plan, RungOf(n), seed) : TuneEarly(plan, n, seed);
        if (!best.level) {
            std::fprintf(stderr, "%s: no level made (of %d candidates %d refused by the checks, %d not won by the solver, %d softlocked)\n",
                         plan.name.c_str(), best.candidates, best.refused, best.unsolved, best.softlocked);
            ++failed;
            continue;
        }
        const std::string file = dir + "/" + plan.name + ".json";
        std::ofstream(file) << LevelText(*best.level);
        if (n > 10)
            std::fprintf(stderr, "%s: %zu trucks, the thinking player wins %.1f%% (asked %.1f%%)%s\n", plan.name.c_str(),
                         (*best.level)["trucks"].size(), 100 * best.think, 100 * plan.targetThink,
                         IsPeak(n) ? ", a peak" : "");
        else
            std::fprintf(stderr, "%s: %zu trucks, random orders win %.2f%% (asked %.2f%%)\n", plan.name.c_str(),
                         (*best.level)["trucks"].size(), 100 * best.share, 100 * plan.targetShare);
    }
    return failed;
}

}  // namespace tools
