#include "tools/Ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace tools {

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// From level 41 on the ladder is laid out by hand, one row a level: the loop (levels 10 to
// 64 again and again) ends here, so it has to stay worth replaying. Every few levels a
// peak, then a breather; the breathers and the peaks both get a little harder along the
// way. Random orders hardly ever win an open lot of seven colours, so those stay at four to
// six; seven and eight come with a large booth that lets its cars out in the lane's order
// (52, 59, 62 and the last level). Lots change shape and width from one level to the next,
// and VIP trucks, mystery cars and booths keep coming back, now and then two in one level.
// The breathers are ordered lots: the cars wanted first stand nearest the way out.
struct Rung {
    int n;
    double share;  // random orders won, asked
    bool peak;
    LotShape shape;
    int columns, colours, trucks, vip, mystery, booth;
    double spread;  // below 0: no order
};
constexpr LotShape kBlock = LotShape::Block, kAisle = LotShape::Aisle, kSteps = LotShape::Steps,
                   kFunnel = LotShape::Funnel;
const Rung kLateLadder[] = {
    // n  share    peak   shape  cols col trk vip mys bth spread
    {41, 0.100, false, kAisle, 9, 4, 5, 0, 2, 0, 0.5},
    {42, 0.050, false, kBlock, 8, 4, 6, 1, 0, 0, -1},
    {43, 0.022, false, kSteps, 9, 5, 6, 0, 0, 0, -1},
    {44, 0.006, true, kBlock, 5, 5, 6, 0, 0, 4, -1},
    {45, 0.080, false, kFunnel, 7, 4, 5, 0, 3, 0, 0.5},
    {46, 0.040, false, kAisle, 9, 4, 6, 2, 0, 0, -1},
    {47, 0.018, false, kBlock, 9, 5, 6, 0, 0, 0, -1},
    {48, 0.005, true, kSteps, 9, 5, 7, 0, 3, 0, -1},
    {49, 0.070, false, kBlock, 5, 4, 6, 1, 0, 3, 0.5},
    {50, 0.030, false, kFunnel, 8, 5, 6, 1, 2, 0, -1},
    {51, 0.0045, true, kAisle, 9, 6, 7, 0, 0, 0, -1},
    {52, 0.070, false, kBlock, 5, 7, 7, 0, 0, 12, 0},
    {53, 0.030, false, kSteps, 9, 5, 6, 2, 0, 0, -1},
    {54, 0.013, false, kBlock, 9, 5, 7, 0, 4, 0, -1},
    {55, 0.004, true, kFunnel, 9, 6, 7, 1, 0, 0, -1},
    {56, 0.050, false, kBlock, 5, 6, 7, 0, 2, 10, 0.5},
    {57, 0.025, false, kAisle, 9, 5, 7, 2, 0, 0, -1},
    {58, 0.011, false, kBlock, 9, 5, 7, 0, 4, 0, -1},
    {59, 0.0035, true, kSteps, 5, 7, 9, 0, 0, 12, 0},
    {60, 0.050, false, kFunnel, 9, 5, 6, 1, 2, 0, 0.5},
    {61, 0.030, false, kAisle, 9, 5, 7, 0, 0, 0, 0.5},
    {62, 0.015, false, kBlock, 5, 7, 8, 1, 0, 12, 0},
    {63, 0.009, false, kSteps, 9, 6, 7, 0, 4, 0, -1},
    {64, 0.003, true, kBlock, 5, 8, 8, 1, 0, 12, 0},
};

const Rung* LateRung(int n) {
    for (const Rung& r : kLateLadder)
        if (r.n == n) return &r;
    return nullptr;
}

// Random orders per candidate: enough that a peak's few wins are counted, not guessed.
int RunsFor(double share) { return std::clamp(static_cast<int>(6.0 / share), 400, 3000); }

double Gap(double share, double target) { return std::abs(std::log(std::max(share, 1e-4) / target)); }

// A hand-laid level: the colours stay as laid out unless even one truck a colour is too
// hard; otherwise a truck more or fewer until the share comes near.
GenResult Tune(LotPlan plan, const Rung& rung, std::uint32_t seed) {
    GenResult best;
    for (int round = 0; round < 6; ++round) {
        GenResult r = Generate(plan, seed + static_cast<std::uint32_t>(rung.n * 101 + round));
        if (r.level && (!best.level || Gap(r.share, plan.targetShare) < Gap(best.share, plan.targetShare))) best = r;
        // Easier: a breather gives up a colour first (its trucks go to the others, so the
        // lane keeps its length), a peak a truck first (it keeps its many colours).
        auto fewerColours = [&] {
            if (plan.colours <= rung.colours - 1) return false;
            --plan.colours;
            return true;
        };
        auto fewerTrucks = [&] {
            if (plan.trucks <= std::max(plan.colours, rung.trucks - 2)) return false;
            --plan.trucks;
            return true;
        };
        auto easier = [&] { return rung.peak ? fewerTrucks() || fewerColours() : fewerColours() || fewerTrucks(); };
        if (!r.level || r.share < plan.targetShare / 1.6) {
            if (!easier()) break;
        } else if (r.share > plan.targetShare * 1.6) {
            if (plan.trucks >= rung.trucks + 2) break;
            ++plan.trucks;
        } else {
            break;
        }
    }
    return best;
}

// The levels before the hand-laid part: the trucks follow the curve of LadderPlans.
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
        if (const Rung* r = LateRung(n)) {
            s.targetShare = r->share;
            s.shape = r->shape;
            s.columns = r->columns, s.colours = r->colours, s.trucks = r->trucks;
            s.vipTrucks = r->vip, s.mystery = r->mystery, s.boothCars = r->booth;
            s.spread = r->spread;
            s.rows = 3;
            s.runs = RunsFor(r->share);
            s.recheckRuns = std::clamp(static_cast<int>(20.0 / r->share), 2000, 8000);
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
        const Rung* rung = LateRung(n);
        const GenResult best = rung ? Tune(plan, *rung, seed) : TuneEarly(plan, n, seed);
        if (!best.level) {
            std::fprintf(stderr, "%s: no level made\n", plan.name.c_str());
            ++failed;
            continue;
        }
        const std::string file = dir + "/" + plan.name + ".json";
        std::ofstream(file) << LevelText(*best.level);
        std::fprintf(stderr, "%s: %zu trucks, random orders win %.2f%% (asked %.2f%%)%s\n", plan.name.c_str(),
                     (*best.level)["trucks"].size(), 100 * best.share, 100 * plan.targetShare,
                     rung && rung->peak ? ", a peak" : "");
    }
    return failed;
}

}  // namespace tools
