// truckload-levels: the level tool. Subcommands check, solve, play, stats and gen, as
// described in docs/level-tool.md. Exit codes: 0 all is well, 1 a level failed what was
// asked of it (refused, not won, a softlock), 2 a bad command line or an unreadable file.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <algorithm>
#include <cmath>

#include <CLI/CLI.hpp>

#include "tools/Bot.h"
#include "tools/Checks.h"
#include "tools/Generator.h"
#include "tools/Ladder.h"
#include "tools/Plot.h"
#include "tools/Solver.h"
#include "tools/Stats.h"
#include "tools/Thinker.h"

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

// Reads a level for a subcommand; prints its problems and returns nothing when refused.
std::optional<level::LevelDef> Load(const std::string& file, bool shipping) {
    tools::CheckedLevel c = tools::CheckFile(file);
    // A level that could be read is handed on even when it has problems, unless `shipping` is set;
    // its problems are then not printed. A level that could not be read is refused either way.
    if (!c.level || (shipping && !c.problems.empty())) {
        for (const auto& p : c.problems) std::cerr << p << "\n";
        return std::nullopt;
    }
    return c.level;
}

// Runs one subcommand's work on each level that loads; a refused level, or one the work
// finds wanting, counts as bad without stopping the rest.
template <class Work>
int ForEachLevel(const std::vector<std::string>& files, Work work) {
    int bad = 0;
    for (const auto& file : files) {
        auto def = Load(file, false);
        if (!def || !work(file, *def)) ++bad;
    }
    return bad;
}

// Goes to CheckFile directly rather than through Load, because a level that loads can still have
// problems and here each of them counts. Problems go to stderr and the ok lines to stdout. One bad
// file makes the exit code 1, but the rest are still checked.
int Check(const std::vector<std::string>& files) {
    int bad = 0;
    for (const auto& f : files) {
        tools::CheckedLevel c = tools::CheckFile(f);
        for (const auto& p : c.problems) std::cerr << p << "\n";
        if (!c.problems.empty()) ++bad;
        else std::cout << f << ": ok\n";
    }
    return bad ? 1 : 0;
}

// Solves one level and turns the result into the exit code: 1 for a refused level, one without a
// win found, an incomplete census under `complete`, or a softlock; 0 otherwise. Except with
// `script`, the report is printed before the code is decided, so a failing level still shows its
// figures.
int Solve(const std::string& file, bool census, bool complete, std::uint64_t maxStates, int charges, bool script) {
    auto def = Load(file, false);
    if (!def) return 1;
    tools::SolveOptions o;
    // The level's number in the file name decides which abilities are unlocked, so a renamed file
    // can be solved with other ones.
    o.abilities = tools::AbilitiesAt(tools::IndexFromFileName(file), charges);
    o.wholeCensus = census;
    o.maxStates = maxStates;
    const auto t0 = std::chrono::steady_clock::now();
    tools::SolveResult r = tools::Solve(*def, o);
    if (census && !r.won && !r.exhaustive) {
        // The census's bound ran out before it met a win (it walks every line, dominance
        // off): whether the level is won is the plain search's to say, as for stats.
        tools::SolveOptions plain = o;
        // Only the win, the order, its names and its ability steps are taken over; the state
        // count, the census figures and `exhaustive` stay those of the census. The bound is raised
        // to at least the solver's default, so a small --max-states that cut the census short does
        // not also starve this search.
        plain.wholeCensus = false;
        plain.maxStates = std::max(maxStates, tools::SolveOptions{}.maxStates);
        const tools::SolveResult quick = tools::Solve(*def, plain);
        r.won = quick.won;
        r.order = quick.order;
        r.names = quick.names;
        r.abilitySteps = quick.abilitySteps;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Nothing but the script goes to stdout, so it can be sent straight to a file. A win is enough
    // for 0 here; softlocks and `complete` are not looked at.
    if (script) {
        if (!r.won) return 1;
        std::cout << tools::ScriptOf(r.names);
        return 0;
    }
    std::string abilities;
    if (o.abilities.extraSpots) abilities += "the extra spots";
    if (o.abilities.lifts != 0)
        abilities += (abilities.empty() ? "" : " and ") +
                     (o.abilities.lifts == tools::kAnyLifts ? std::string("any number of lifts")
                                                           : std::to_string(o.abilities.lifts) + " lift(s)");
    // A win is reported even when the bound ran out. Without one, only a search that walked
    // everything proves there is none; otherwise the result stays undecided.
    std::printf("%s: %s in %llu states, %.1f ms, %s\n", file.c_str(),
                r.won ? "won" : (r.exhaustive ? "proven unwinnable" : "undecided (the state bound ran out)"),
                static_cast<unsigned long long>(r.states), ms,
                abilities.empty() ? "no abilities" : ("with " + abilities).c_str());
    if (r.won) std::printf("order (%zu steps, %d of them abilities): %s\n", r.names.size(), r.abilitySteps, Joined(r.names).c_str());
    if (census)
        std::printf("census%s: %llu winning taps, %llu losing taps, %llu softlocks\n", r.exhaustive ? "" : " (incomplete)",
                    static_cast<unsigned long long>(r.winningTaps), static_cast<unsigned long long>(r.losingTaps),
                    static_cast<unsigned long long>(r.softlocks));
    for (const auto& order : r.softlockOrders)
        std::printf("softlock: no tap does anything after: %s\n", Joined(order).c_str());
    if (!r.won) return 1;
    // Reached only with a win in hand, so what fails here is the census: a softlock could still
    // lie among the states not walked.
    if (complete && !r.exhaustive) {
        std::fprintf(stderr, "%s: the census did not walk every state within --max-states %llu\n", file.c_str(),
                     static_cast<unsigned long long>(maxStates));
        return 1;
    }
    return r.softlocks ? 1 : 0;
}

// Orders of the random player, or of the thinking player (every other one with the
// abilities the level unlocks), played by game and model side by side.
int PlayRandomly(const std::vector<std::string>& files, int runs, std::uint32_t seed, bool thinking) {
    const int bad = ForEachLevel(files, [&](const std::string& file, const level::LevelDef& def) {
        int won = 0, lost = 0, differ = 0;
        const int index = tools::IndexFromFileName(file);
        for (int i = 0; i < runs; ++i) {
            // Each order has its own seed, so one that fails can be played again. From --seed 1
            // the fourth order has seed 4 and, with --thinking, no abilities (i is 3). Seed 4
            // alone would be i 0 and get them, so --seed 3 --thinking 2 is what repeats it.
            const std::uint32_t s = seed + static_cast<std::uint32_t>(i);
            const auto order = thinking ? tools::ThinkingOrder(def, s, index, i % 2 == 0) : tools::RandomOrder(def, s, index);
            const tools::BotResult b = tools::PlayThrough(def, file, tools::IndexFromFileName(file), order, true);
            won += b.won;
            lost += b.lost;
            if (!b.won && !b.lost) {
                ++differ;
                std::fprintf(stderr, "%s: %s order %u: %s\n", file.c_str(), thinking ? "thinking" : "random", s,
                             b.failure.c_str());
            }
        }
        std::printf("%s: %d %s orders: %d won and %d lost alike by game and model, %d part ways\n", file.c_str(), runs,
                    thinking ? "thinking" : "random", won, lost, differ);
        return differ == 0;
    });
    return bad ? 1 : 0;
}

// Solves each level with the default bound, then has PlayThrough play the names of the winning
// order. A level the solver could not settle within that bound is bad just as an unwinnable one
// is, since there is no order to play.
int Play(const std::vector<std::string>& files) {
    const int bad = ForEachLevel(files, [](const std::string& file, const level::LevelDef& def) {
        // The order a fresh player could play: one charge of each ability the level unlocks.
        tools::SolveOptions o;
        o.abilities = tools::AbilitiesAt(tools::IndexFromFileName(file), 1);
        tools::SolveResult r = tools::Solve(def, o);
        if (!r.won) {
            std::cerr << file << ": the solver finds no winning order to play\n";
            return false;
        }
        const auto t0 = std::chrono::steady_clock::now();
        tools::BotResult b = tools::PlayThrough(def, file, tools::IndexFromFileName(file), r.names);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (b.won) {
            std::printf("%s: won by the game in %d taps, %.1f s of game time in %.2f s (%.0fx)\n", file.c_str(), b.taps,
                        b.gameSeconds, wall, wall > 0 ? b.gameSeconds / wall : 0.0);
            return true;
        }
        std::fprintf(stderr, "%s: not won: %s\n", file.c_str(), b.failure.c_str());
        return false;
    });
    return bad ? 1 : 0;
}

// Prints one table row per level and gathers a plot point from each. StatsOf does the measuring;
// the rest is counted from the level itself. A refused level gets neither row nor point, and a
// level the solver did not win gets both but still makes the exit code 1.
int Stats(const std::vector<std::string>& files, int runs, int thinkRuns, std::uint64_t census, const std::string& abilities,
          const std::string& plot) {
    // Extra spots unless the choice is lift, one lift unless it is spots: both gives {true, 1},
    // spots {true, 0} and lift {false, 1}.
    const tools::Abilities use{abilities != "lift", abilities != "spots" ? 1 : 0};
    // These widths are those of the row below, so change them together. The share columns are 8
    // wide here and 7 plus a percent sign there.
    std::printf("%-32s %5s %4s %6s %5s %4s %3s %3s %3s %8s %8s %8s %8s %8s %9s %5s %5s\n", "level", "cols", "rows", "trucks",
                "cars", "vip", "mys", "bth", "col", "win%", "win%+ab", "think%", "think+ab", "softlk", "deadends", "slack",
                "taps");
    std::vector<tools::LadderPoint> points;
    const int bad = ForEachLevel(files, [&](const std::string& file, const level::LevelDef& def) {
        const tools::LevelStats s = tools::StatsOf(def, runs, 1, census, tools::IndexFromFileName(file), use, thinkRuns);
        std::set<int> colours;
        int vip = 0, mystery = 0, booth = 0, cars = static_cast<int>(def.cars.size());
        for (const auto& t : def.trucks) colours.insert(t.color), vip += t.vip;
        for (const auto& c : def.cars) mystery += c.mystery;
        // `cars` starts at the cars on the lot, so 20 there and two booths of 3 give 26 cars, 6 of
        // them in the booth column.
        for (const auto& b : def.booths) booth += static_cast<int>(b.cars.size()), cars += static_cast<int>(b.cars.size());
        // Counts the whole-number cells that hold a car: x of 2.0, 2.5 and 4.5 make two columns, 2
        // and 4. An empty column between cars is not counted, so this is the number of columns in
        // use, not the width of the lot.
        std::set<int> columns;
        std::set<int> rows;
        for (const auto& c : def.cars) {
            columns.insert(static_cast<int>(std::floor(c.position.x)));
            rows.insert(static_cast<int>(std::floor(c.position.y)));
        }
        // A census cut short gives only a lower bound: 37 losing taps found so far print as >37.
        const std::string dead = s.solved.exhaustive ? std::to_string(s.solved.losingTaps) : ">" + std::to_string(s.solved.losingTaps);
        // Seven spaces and a dash fill the column of 8, as the percentage does, when there is no
        // figure. Sixteen bytes hold the widest share, 100.00%.
        char withAbilities[16] = "       -";
        if (s.abilityRuns) std::snprintf(withAbilities, sizeof withAbilities, "%7.2f%%", 100.0 * s.winShareWithAbilities());
        char thinkAb[16] = "       -";
        if (s.thinkWithAbilities >= 0) std::snprintf(thinkAb, sizeof thinkAb, "%7.1f%%", 100.0 * s.thinkWithAbilities);
        std::printf("%-32s %5zu %4zu %6zu %5d %4d %3d %3d %3zu %7.2f%% %8s %7.1f%% %8s %8d %9s %5d %5zu\n", file.c_str(),
                    columns.size(), rows.size(), def.trucks.size(), cars, vip, mystery, booth, colours.size(),
                    100.0 * s.winShare(), withAbilities, 100.0 * s.thinkShare, thinkAb, s.softlocked, dead.c_str(),
                    s.queueSlack, s.solved.names.size());
        points.push_back({tools::IndexFromFileName(file) + 1, s.winShare(), s.thinkShare, s.thinkWithAbilities});
        return s.solved.won;
    });
    // Points come in the order of the command line, so they are sorted by level number first. A
    // plot that cannot be written ends with 2, even when levels were bad too.
    if (!plot.empty()) {
        std::sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.number < b.number; });
        if (!tools::PlotLadder(points, plot)) {
            std::cerr << plot << ": cannot be written\n";
            return 2;
        }
        std::cout << "plot: " << plot << "\n";
    }
    return bad ? 1 : 0;
}

}  // namespace

// Declares the options, parses once and then runs the one chosen subcommand. CLI11 writes the
// parsed values into the locals bound here, so those must live until the dispatch at the end, and
// a default is the value a local holds before parsing. An option's checks run during parsing, so
// the work below can rely on the ranges given here.
int main(int argc, char** argv) {
    CLI::App app{"truckload-levels: checks, solves, plays, measures and makes the game's levels"};
    app.require_subcommand(1);

    std::vector<std::string> files;
    auto* check = app.add_subcommand("check", "the game's level checker plus the shipping rules");
    check->add_option("files", files, "level files")->required()->check(CLI::ExistingFile);

    std::string file;
    bool census = false, complete = false, script = false, noAbilities = false;
    // Text rather than a number, because any is allowed; it is turned into a count at the
    // dispatch, after the check has let it through.
    std::string charges = "1";
    std::uint64_t maxStates = 5000000;
    auto* solve = app.add_subcommand("solve", "a winning tap order, or the proof that none exists");
    solve->add_option("file", file, "a level file")->required()->check(CLI::ExistingFile);
    solve->add_flag("--census", census, "walk every reachable state: dead ends and softlocks (slower)");
    solve->add_flag("--complete", complete, "with --census: fail unless every reachable state was walked");
    solve->add_option("--max-states", maxStates, "bound on the states walked")->check(CLI::PositiveNumber);
    solve->add_flag("--script", script, "print the winning order as a headless script instead");
    solve->add_option("--charges", charges,
                      "charges of each ability the level unlocks (by its file name's number), or 'any' for lifts "
                      "without end, as rewarded ads grant them")
        ->check([](const std::string& v) -> std::string {
            if (v == "any") return "";
            // stoi stops at the first character that is no digit, so 3x gives 3 with `used` 1 of 2
            // and is refused. Text without a number or a number too large throws, and falls
            // through to the message. An empty string tells CLI11 the value is fine.
            try {
                std::size_t used = 0;
                const int n = std::stoi(v, &used);
                if (used == v.size() && n >= 0 && n <= 15) return "";
            } catch (const std::exception&) {
            }
            return "--charges takes 0 to 15, or any";
        });
    solve->add_flag("--no-abilities", noAbilities, "as --charges 0: prove the level winnable with no charge left");

    auto* play = app.add_subcommand("play", "the bot: plays the solver's order through the real level scene");
    play->add_option("files", files, "level files")->required()->check(CLI::ExistingFile);
    int randomRuns = 0;
    std::uint32_t randomSeed = 1;
    play->add_option("--random", randomRuns, "instead: this many random orders each, game against model")->check(CLI::PositiveNumber);
    int thinkingRuns = 0;
    play->add_option("--thinking", thinkingRuns,
                     "instead: this many games of the thinking player each (the first and every other one with the abilities the level unlocks), game against model")
        ->check(CLI::PositiveNumber);
    play->add_option("--seed", randomSeed, "with --random or --thinking: the first order's seed");

    int runs = 2000;
    std::uint64_t censusStates = 300000;
    std::string plot;
    auto* stats = app.add_subcommand("stats", "difficulty figures per level, and a plot along the ladder");
    stats->add_option("files", files, "level files")->required()->check(CLI::ExistingFile);
    stats->add_option("--runs", runs, "random tap orders per level")->check(CLI::PositiveNumber);
    int thinkRuns = 500;
    stats->add_option("--think-runs", thinkRuns, "games of the thinking player per level, each way")->check(CLI::PositiveNumber);
    stats->add_option("--census-states", censusStates, "bound on the states of the dead-end census")->check(CLI::PositiveNumber);
    std::string statsAbilities = "both";
    stats->add_option("--abilities", statsAbilities, "which abilities the win%+ab player uses")
        ->check(CLI::IsMember({"both", "spots", "lift"}));
    stats->add_option("--plot", plot, "write the plot of the win shares as a PNG");

    // The options of gen write straight into the plan, so what is not given keeps LotPlan's own
    // default.
    tools::LotPlan plan;
    std::uint32_t seed = 1;
    std::string out;
    auto* gen = app.add_subcommand("gen", "packs a solvable lot from constraints");
    gen->add_option("--seed", seed, "seed of the candidates")->required();
    gen->add_option("--name", plan.name, "the level's name");
    gen->add_option("--colours", plan.colours, "colours")->check(CLI::Range(1, 9));
    gen->add_option("--trucks", plan.trucks, "trucks")->check(CLI::Range(1, 40));
    gen->add_option("--columns", plan.columns, "columns of the lot")->check(CLI::Range(1, tools::kMaxCarColumns));
    gen->add_option("--rows", plan.rows, "rows of the lot")->check(CLI::Range(1, 8));
    gen->add_option("--turned", plan.turnedRows, "of the rows, how many hold cars turned across (not the bottom two)")
        ->check(CLI::Range(0, 6));
    gen->add_option("--vip", plan.vipTrucks, "VIP trucks")->check(CLI::Range(0, 10));
    gen->add_option("--mystery", plan.mystery, "mystery cars")->check(CLI::Range(0, 30));
    gen->add_option("--booth", plan.boothCars, "cars in booths")->check(CLI::Range(0, 30));
    std::string shape = "block";
    gen->add_option("--shape", shape, "outline of the lot: block, aisle, steps, funnel or islands")
        ->check(CLI::IsMember({"block", "aisle", "steps", "funnel", "islands"}));
    gen->add_option("--bury", plan.bury, "with --spread: 0 the first trucks' cars nearest the way out, 1 deepest")
        ->check(CLI::Range(0.0, 1.0));
    gen->add_option("--inner-booths", plan.innerBooths, "booths inside the lot's bottom corners that share --booth's cars")
        ->check(CLI::Range(0, 2));
    gen->add_flag("--corner", plan.corner, "the lot in the grid's bottom left corner, against its edges");
    gen->add_option("--think", plan.targetThink, "the thinking player's win share asked, instead of --share")
        ->check(CLI::Range(0.0, 1.0));
    gen->add_option("--spread", plan.spread,
                    "cars nearest the way out belong to the first trucks, give or take this many trucks (default: no order)");
    gen->add_option("--share", plan.targetShare, "the share of random tap orders that should win")->check(CLI::Range(0.0, 1.0));
    gen->add_option("--tries", plan.tries, "candidates")->check(CLI::PositiveNumber);
    gen->add_option("--out", out, "write the level here (default: standard output)");
    std::string ladderDir;
    int ladderFrom = tools::kLadderFirst, ladderTo = tools::kLadderLast;
    gen->add_option("--ladder", ladderDir, "make the shipped ladder's levels into this folder instead");
    gen->add_option("--from", ladderFrom, "with --ladder: the first level number")->check(CLI::Range(tools::kLadderFirst, tools::kLadderLast));
    gen->add_option("--to", ladderTo, "with --ladder: the last level number")->check(CLI::Range(tools::kLadderFirst, tools::kLadderLast));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too, and exit then prints the help and returns 0. Its various
        // codes for real errors are folded into the tool's 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (*check) return Check(files);
    // --complete turns the census on by itself, and --no-abilities wins over --charges. stoi
    // cannot throw here: the check has let through only any or 0 to 15.
    if (*solve) return Solve(file, census || complete, complete, maxStates,
                             noAbilities ? 0 : (charges == "any" ? tools::kAnyLifts : std::stoi(charges)), script);
    if (*play) {
        if (randomRuns > 0 && thinkingRuns > 0) {
            std::fprintf(stderr, "play: --random and --thinking do not go together\n");
            return 2;
        }
        // One of the two counts is 0 by now, so the sum is the one that was given: --thinking 50
        // gives 0 + 50.
        if (randomRuns > 0 || thinkingRuns > 0)
            return PlayRandomly(files, randomRuns + thinkingRuns, randomSeed, thinkingRuns > 0);
        return Play(files);
    }
    if (*stats) return Stats(files, runs, thinkRuns, censusStates, statsAbilities, plot);
    plan.shape = tools::ShapeNamed(shape).value_or(tools::LotShape::Block);
    // The ladder takes only the folder, the range and the seed; the plan's options have no effect
    // on it.
    if (*gen && !ladderDir.empty()) return tools::MakeLadder(ladderDir, ladderFrom, ladderTo, seed) ? 1 : 0;
    if (*gen) {
        const tools::GenResult r = tools::Generate(plan, seed);
        if (!r.level) {
            std::fprintf(stderr,
                         "gen: none of %d candidates is solvable without a softlock (%d refused by the checks, %d not won "
                         "within the solver's bound, %d with a softlock in random play, %d with one in the census)\n",
                         r.candidates, r.refused, r.unsolved, r.softlocked, r.kept);
            return 1;
        }
        const std::string text = tools::LevelText(*r.level);
        // The report goes to stderr, since stdout may carry the level itself.
        std::fprintf(stderr, "gen: %d of %d candidates kept; random orders win %.2f%%", r.kept, r.candidates, 100 * r.share);
        if (r.think >= 0) std::fprintf(stderr, ", the thinking player %.1f%%", 100 * r.think);
        std::fprintf(stderr, "\n");
        if (out.empty()) std::cout << text;
        else {
            std::ofstream o(out);
            o << text;
            if (!o) {
                std::fprintf(stderr, "gen: %s cannot be written\n", out.c_str());
                return 2;
            }
        }
        return 0;
    }
    // Not reached while one subcommand is required; a new subcommand without a branch above would
    // end here with the code of a bad command line.
    return 2;
}
