#include "tools/Ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace tools {

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::vector<LotPlan> LadderPlans() {
    std::vector<LotPlan> plans;
    for (int n = 2; n <= 64; ++n) {
        LotPlan s;
        s.name = "Level_" + Two(n);
        // A saw-tooth: each block of five climbs to a peak on its fourth level, and the
        // fifth is a breather. The base falls from about a third of random orders won to
        // about one in a hundred at the end.
        const double t = (n - 2) / 62.0;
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
        plans.push_back(s);
    }
    return plans;
}

int MakeLadder(const std::string& dir, int from, int to, std::uint32_t seed) {
    int failed = 0;
    for (LotPlan plan : LadderPlans()) {
        const int n = std::stoi(plan.name.substr(6));
        if (n < from || n > to) continue;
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
        if (!best.level) {
            std::fprintf(stderr, "%s: no level made\n", plan.name.c_str());
            ++failed;
            continue;
        }
        const std::string file = dir + "/" + plan.name + ".json";
        std::ofstream(file) << LevelText(*best.level);
        std::fprintf(stderr, "%s: %zu trucks, random orders win %.2f%% (asked %.2f%%)\n", plan.name.c_str(),
                     (*best.level)["trucks"].size(), 100 * best.share, 100 * plan.targetShare);
    }
    return failed;
}

}  // namespace tools
