#include "tools/Generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "level/LevelTemplate.h"
#include "tools/Checks.h"
#include "tools/Solver.h"
#include "tools/Stats.h"
#include "tools/Thinker.h"

namespace tools {

namespace {

using nlohmann::json;

constexpr float kMainX = 2.0f;
// The lot stands on the grid's bottom edge, its top row close under the queue, so that ten
// units of it (five upright rows, or up to eight with turned ones) and the lane fit a
// phone's height with cars a finger can tap.
constexpr float kGridHalfZ = 9.0f;
constexpr float kBottomRow = 1.0f - kGridHalfZ;
constexpr float kLaneZ = 12.0f;
constexpr float kGridHalfX = 12.0f;

// Pads to two digits: 7 gives "07", 12 gives "12". Numbers from 100 up keep all their digits.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

json Lane(int trucks) {
    json stops = json::array();
    stops.push_back({{"name", "Stop_Exit"}, {"x", 10}, {"role", "exit"}, {"rayLength", 3}});
    stops.push_back({{"name", "Stop_Main"}, {"x", 2}, {"role", "main"}, {"rayLength", 3}});
    stops.push_back({{"name", "Stop_Upcoming"}, {"x", -6}, {"role", "upcoming"}, {"rayLength", 3}});
    for (int i = 3; i <= trucks + 1; ++i)
        stops.push_back({{"name", "Stop_" + std::to_string(i)}, {"x", -6 - 8 * (i - 2)}, {"rayLength", 3}});
    return {{"z", kLaneZ}, {"stops", stops}};
}

// Together the spots stand 3 apart from x -10 to 11. The extra ones take the two places on the
// left and the one on the right, and their numbers carry on from 5.
json Queue() {
    json spots = json::array(), extra = json::array();
    const int xs[5] = {-4, -1, 2, 5, 8};
    for (int i = 0; i < 5; ++i) spots.push_back({{"number", i + 1}, {"position", {xs[i], 5}}});
    extra.push_back({{"number", 6}, {"position", {-10, 5}}});
    extra.push_back({{"number", 7}, {"position", {-7, 5}}});
    extra.push_back({{"number", 8}, {"position", {11, 5}}});
    return {{"spots", spots}, {"extraSpots", extra}};
}

}  // namespace

const char* ShapeName(LotShape shape) {
    switch (shape) {
        case LotShape::Block: return "block";
        case LotShape::Aisle: return "aisle";
        case LotShape::Steps: return "steps";
        case LotShape::Funnel: return "funnel";
        case LotShape::Islands: return "islands";
    }
    return "block";
}

std::optional<LotShape> ShapeNamed(const std::string& name) {
    for (LotShape s : {LotShape::Block, LotShape::Aisle, LotShape::Steps, LotShape::Funnel, LotShape::Islands})
        if (name == ShapeName(s)) return s;
    return std::nullopt;
}

namespace {

// Whether the slot at column c, row r (row 0 the farthest from the queue) is part of a lot
// of this outline. A tall lot (with turned rows) keeps the outline to fewer rows, so that
// its shape still shows while it holds more cars: the aisle and the islands' gaps start
// above the bottom two rows, the steps narrow its top two and the funnel its bottom two.
bool InShape(LotShape shape, int columns, int rows, int c, int r, bool tall) {
    switch (shape) {
        case LotShape::Block: return true;
        case LotShape::Aisle: return columns < 3 || c != columns / 2 || (tall && r < 2);
        case LotShape::Steps: {
            const int inset = std::min(tall ? std::max(0, r - (rows - 3)) : r / 2, (columns - 1) / 2);
            return c >= inset && c < columns - inset;
        }
        case LotShape::Funnel: {
            const int inset = std::min(tall ? std::max(0, 2 - r) : (rows - 1 - r) / 2, (columns - 1) / 2);
            return c >= inset && c < columns - inset;
        }
        case LotShape::Islands: return columns < 5 || c % 3 != 2 || (tall && r < 2);
    }
    return true;
}


// Whether row r (row 0 the farthest from the queue) of R holds turned cars: none of the
// bottom two, the turned ones spread evenly over the rest, the last at the top.
bool TurnedRow(int turnedRows, int R, int r) {
    const int upper = R - 2, turned = std::clamp(turnedRows, 0, std::max(upper, 0)), k = r - 2;
    return k >= 0 && (k + 1) * turned / upper > k * turned / upper;
}

struct Slot {
    int c, r;
    float x, z;  // from the lot's left edge
    bool turned;
};

// The slots of a lot of R rows: an upright car a column, a turned car where two
// neighbouring columns of its row are both part of the shape. Booths inside the lot take
// two columns of its bottom row and the row above, where their cars come out.
std::vector<Slot> SlotsOf(const LotPlan& plan, int columns, int R, int inner) {
    auto innerTaken = [&](int c, int r) { return r <= 1 && ((inner >= 1 && c <= 1) || (inner >= 2 && c >= columns - 2)); };
    std::vector<Slot> out;
    float bottom = kBottomRow - 1.0f;
    for (int r = 0; r < R; ++r) {
        const bool turned = TurnedRow(plan.turnedRows, R, r);
        const auto free = [&](int k) {
            return k < columns && InShape(plan.shape, columns, R, k, r, plan.turnedRows > 0) && !innerTaken(k, r);
        };
        for (int c = 0; c < columns; ++c) {
            if (!free(c)) continue;
            if (!turned) {
                out.push_back({c, r, 0.5f + static_cast<float>(c), bottom + 1.0f, false});
            } else if (free(c + 1)) {
                out.push_back({c, r, 1.0f + static_cast<float>(c), bottom + 0.5f, true});
                ++c;
            }
        }
        bottom += turned ? 1.0f : 2.0f;
    }
    return out;
}

}  // namespace

int SlotCount(const LotPlan& plan, int innerBooths) {
    return static_cast<int>(SlotsOf(plan, std::clamp(plan.columns, 1, kMaxCarColumns), std::max(plan.rows, 1), innerBooths).size());
}

json Pack(const LotPlan& plan, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const int colours = std::clamp(plan.colours, 1, level::kColorCount);
    const int trucks = std::max(plan.trucks, colours);
    const bool ordered = plan.spread >= 0;
    // The colours of this level, and the lane: every colour at least once.
    // Colours come in in a fixed order, the plainest first, so a player meets them one by one.
    static const int kOrder[level::kColorCount] = {0, 1, 2, 5, 4, 6, 3, 8, 7};
    std::vector<int> palette(kOrder, kOrder + colours);
    std::vector<int> lane(palette);
    while (static_cast<int>(lane.size()) < trucks)
        lane.push_back(palette[std::uniform_int_distribution<std::size_t>(0, palette.size() - 1)(rng)]);
    std::shuffle(lane.begin(), lane.end(), rng);

    json trucksJson = json::array();
    std::vector<int> vipColour;
    std::vector<int> vipTrucks;
    for (int t = 1; t < trucks && static_cast<int>(vipTrucks.size()) < plan.vipTrucks; ++t) vipTrucks.push_back(t);
    std::shuffle(vipTrucks.begin(), vipTrucks.end(), rng);
    auto isVip = [&](int t) { return std::find(vipTrucks.begin(), vipTrucks.end(), t) != vipTrucks.end(); };
    for (int t = 0; t < trucks; ++t) {
        json truck = {{"name", "Truck_" + Two(t + 1)}, {"color", level::ColorName(lane[static_cast<std::size_t>(t)])},
                      {"stop", t == 0 ? std::string("Stop_Upcoming") : "Stop_" + std::to_string(t + 2)}};
        if (isVip(t)) {
            truck["vip"] = {{"vipCars", 1}, {"normalCars", 2}};
            vipColour.push_back(lane[static_cast<std::size_t>(t)]);
        }
        trucksJson.push_back(truck);
    }

    // Three cars a truck; a VIP place takes one of them as a VIP car.
    struct Car {
        int colour;
        int truck = 0;     // the truck of the lane it is made for
        bool vip = false;
        bool mystery = false;
        double key = 0;    // ordered lots: where it stands, the way out first
    };
    std::vector<Car> cars;
    for (int t = 0; t < trucks; ++t)
        for (int k = 0; k < 3; ++k) cars.push_back({lane[static_cast<std::size_t>(t)], t});
    if (ordered) {
        // The VIP car of the truck it is made for, so it stands where that truck's cars do.
        for (int t = 0; t < trucks; ++t)
            if (isVip(t)) cars[static_cast<std::size_t>(3 * t)].vip = true;
    } else {
        for (int c : vipColour)
            for (Car& car : cars)
                if (car.colour == c && !car.vip) {
                    car.vip = true;
                    break;
                }
    }
    std::shuffle(cars.begin(), cars.end(), rng);
    if (ordered) {
        std::normal_distribution<double> noise(0.0, plan.spread);
        const double bury = std::clamp(plan.bury, 0.0, 1.0);
        for (Car& car : cars)
            car.key = (1.0 - bury) * car.truck + bury * (trucks - 1 - car.truck) + (plan.spread > 0 ? noise(rng) : 0.0);
    }
    std::vector<Car> booth;
    for (auto it = cars.begin(); it != cars.end() && static_cast<int>(booth.size()) < plan.boothCars;) {
        if (!it->vip) {
            booth.push_back(*it);
            it = cars.erase(it);
        } else {
            ++it;
        }
    }

    // A booth beside the lot and its exit take the width of three columns and a half; booths
    // inside it take two columns of its bottom row and the middle of the row above, where
    // their cars come out.
    const int inner = booth.empty() ? 0 : std::clamp(plan.innerBooths, 0, 2);
    const int columns = std::clamp(plan.columns, 1, booth.empty() || inner ? kMaxCarColumns : kMaxCarColumns - 3);
    int rows = std::max(plan.rows, 1);
    while (SlotsOf(plan, columns, rows, inner).size() < cars.size()) ++rows;
    const float left = plan.corner ? -kGridHalfX : kMainX - static_cast<float>(columns / 2);
    std::vector<Slot> slots = SlotsOf(plan, columns, rows, inner);
    for (Slot& s : slots) s.x += left;
    std::shuffle(slots.begin(), slots.end(), rng);
    slots.resize(cars.size());
    if (ordered) {
        // How deep a slot lies: the fewest cars between it and open ground, straight towards
        // the queue or along its row to the nearest column that is open from there up (an
        // aisle, a gap in the upper rows, the lot's side). The shallowest slots take the
        // cars wanted first. A turned car covers both its columns.
        std::vector<std::vector<int>> at(static_cast<std::size_t>(columns), std::vector<int>(static_cast<std::size_t>(rows), 0));
        for (const Slot& o : slots)
            for (int k = o.c; k <= o.c + o.turned; ++k) at[static_cast<std::size_t>(k)][static_cast<std::size_t>(o.r)] = 1;
        auto cell = [&](int c, int r) { return at[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]; };
        auto openFrom = [&](int c, int r) {
            for (int k = r; k < rows; ++k)
                if (cell(c, k)) return false;
            return true;
        };
        auto along = [&](int c, int r, int step) {
            int cars = 0;
            for (int k = c + step; k >= 0 && k < columns && !openFrom(k, r); k += step) cars += cell(k, r);
            return cars;
        };
        std::vector<int> depth(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const int c = slots[i].c, r = slots[i].r, last = c + slots[i].turned;
            int up = 0;
            for (int k = r + 1; k < rows; ++k) up += std::max(cell(c, k), cell(last, k));
            depth[i] = std::min({up, along(c, r, -1), along(last, r, +1)});
        }
        std::vector<std::size_t> bySlot(slots.size());
        for (std::size_t i = 0; i < bySlot.size(); ++i) bySlot[i] = i;
        std::stable_sort(bySlot.begin(), bySlot.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
        std::vector<Slot> sorted;
        for (std::size_t i : bySlot) sorted.push_back(slots[i]);
        slots = std::move(sorted);
        auto byKey = [](const Car& a, const Car& b) { return a.key < b.key; };
        std::stable_sort(cars.begin(), cars.end(), byKey);
        // A booth lets its cars out in the lane's order whatever the lot buries: a car
        // that comes out long before its truck would only fill the queue.
        std::normal_distribution<double> jitter(0.0, std::max(plan.spread, 0.01));
        for (Car& car : booth) car.key = car.truck + (plan.spread > 0 ? std::clamp(jitter(rng), -1.0, 1.0) : 0.0);
        std::stable_sort(booth.begin(), booth.end(), byKey);
    }
    // Mystery cars are upright ones with cars on their left, right and in front, so they
    // start hidden (a free side would reveal them at once): the points their probes reach.
    auto covered = [&](float x, float z) {
        for (const auto& s : slots) {
            const float hx = s.turned ? 0.95f : 0.45f, hz = s.turned ? 0.45f : 0.95f;
            if (std::abs(s.x - x) < hx && std::abs(s.z - z) < hz) return true;
        }
        return false;
    };
    std::vector<std::size_t> hideOrder(cars.size());
    for (std::size_t i = 0; i < hideOrder.size(); ++i) hideOrder[i] = i;
    // In an ordered lot the first cars are the shallow ones; hidden cars go anywhere.
    if (ordered) std::shuffle(hideOrder.begin(), hideOrder.end(), rng);
    int mystery = 0;
    for (std::size_t k = 0; k < hideOrder.size() && mystery < plan.mystery; ++k) {
        const std::size_t i = hideOrder[k];
        const float x = slots[i].x, z = slots[i].z;
        if (!cars[i].vip && !slots[i].turned && covered(x - 1, z) && covered(x + 1, z) && covered(x, z + 1.2f))
            cars[i].mystery = true, ++mystery;
    }

    // The car list reads top row first, left to right.
    std::vector<std::size_t> order(cars.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (slots[a].z != slots[b].z) return slots[a].z > slots[b].z;
        return slots[a].x < slots[b].x;
    });
    json carsJson = json::array();
    int n = 0;
    for (std::size_t i : order) {
        json car = {{"name", "Car_" + Two(++n)}, {"color", level::ColorName(cars[i].colour)},
                    {"position", {slots[i].x, slots[i].z}}};
        if (slots[i].turned) car["rotation"] = 90;
        if (cars[i].vip) car["vip"] = true;
        if (cars[i].mystery) car["mystery"] = true;
        carsJson.push_back(car);
    }
    json booths = json::array();
    if (inner) {
        // Each inner booth lets the cars out in turn: deal them round, keeping their order.
        std::vector<json> held(static_cast<std::size_t>(inner), json::array());
        for (std::size_t b = 0; b < booth.size(); ++b)
            held[b % static_cast<std::size_t>(inner)].push_back(
                {{"name", "Booth_" + Two(static_cast<int>(b) + 1)}, {"color", level::ColorName(booth[b].colour)}});
        for (int i = 0; i < inner; ++i) {
            const float x = i == 0 ? left + 1.0f : left + static_cast<float>(columns) - 1.0f;
            booths.push_back({{"name", i == 0 ? "Booth" : "Booth_R"}, {"side", "top"}, {"position", {x, kBottomRow}},
                              {"exit", {x, kBottomRow + 2.0f}}, {"rayLength", 1.0}, {"cars", held[static_cast<std::size_t>(i)]}});
        }
    } else if (!booth.empty()) {
        const float z = kBottomRow + 2.0f * static_cast<float>(std::min(rows - 1, 1));
        json held = json::array();
        int b = 0;
        for (const Car& c : booth) held.push_back({{"name", "Booth_" + Two(++b)}, {"color", level::ColorName(c.colour)}});
        booths.push_back({{"name", "Booth"}, {"side", "right"}, {"position", {left - 2.0f, z}}, {"exit", {left - 0.5f, z}},
                          {"rayLength", 1.0}, {"cars", held}});
    }

    return json{{"format", 1},
                {"name", plan.name},
                {"tutorial", false},
                {"grid", {{"worldSize", {2 * kGridHalfX, 2 * kGridHalfZ}}, {"nodeRadius", 0.5}, {"position", {0, 0, 0}}}},
                {"lane", Lane(trucks)},
                {"trucks", trucksJson},
                {"queue", Queue()},
                {"cars", carsJson},
                {"booths", booths},
                {"helicopter", {{"position", {27.9, 7, -6.1}}, {"rotation", {0, 0, 0}}}}};
}

GenResult Generate(const LotPlan& plan, std::uint32_t seed) {
    GenResult out;
    struct Kept {
        double gap;
        double share;
        double think;
        json level;
    };
    const bool byThinker = plan.targetThink >= 0;
    // Compared on a log scale: 2 % against 4 % is as far as 20 % against 40 %. The
    // thinking player's share is compared by its losses too, so that 95 % against 99 %
    // counts as far as it plays.
    auto gapOf = [&](double share, double think) {
        if (!byThinker) return std::abs(std::log(std::max(share, 1e-4)) - std::log(std::max(plan.targetShare, 1e-4)));
        const double t = std::clamp(think, 0.005, 0.995), a = std::clamp(plan.targetThink, 0.005, 0.995);
        return std::abs(std::log(t / (1 - t)) - std::log(a / (1 - a)));
    };
    std::vector<Kept> kept;
    for (int t = 0; t < plan.tries; ++t) {
        json candidate = Pack(plan, seed * 1000003u + static_cast<std::uint32_t>(t));
        ++out.candidates;
        const level::LevelParseResult parsed = level::ParseLevel(candidate.dump(), plan.name);
        if (!parsed.level || !ShippingProblems(*parsed.level, plan.name).empty()) {
            ++out.refused;
            continue;
        }
        SolveOptions quick;
        quick.maxStates = byThinker ? 400000 : 100000;
        if (!Solve(*parsed.level, quick).won) {
            ++out.unsolved;
            continue;
        }
        int softlocked = 0;
        const double share = RandomWinShare(*parsed.level, plan.runs, seed + static_cast<std::uint32_t>(t), &softlocked);
        if (softlocked > 0) {
            ++out.softlocked;
            continue;
        }
        const double think =
            byThinker ? ThinkingWinShare(*parsed.level, plan.thinkRuns, seed + static_cast<std::uint32_t>(t)) : -1.0;
        kept.push_back({gapOf(share, think), share, think, std::move(candidate)});
    }
    out.kept = static_cast<int>(kept.size());
    auto nearest = [](const Kept& a, const Kept& b) { return a.gap < b.gap; };
    std::sort(kept.begin(), kept.end(), nearest);
    if (plan.recheckRuns > 0) {
        const std::size_t n = std::min(kept.size(), static_cast<std::size_t>(std::max(plan.recheckCandidates, 1)));
        for (std::size_t i = 0; i < n; ++i) {
            const level::LevelParseResult parsed = level::ParseLevel(kept[i].level.dump(), plan.name);
            if (byThinker)
                kept[i].think = ThinkingWinShare(*parsed.level, plan.recheckRuns, ~seed - static_cast<std::uint32_t>(i));
            else
                kept[i].share = RandomWinShare(*parsed.level, plan.recheckRuns, ~seed - static_cast<std::uint32_t>(i));
            kept[i].gap = gapOf(kept[i].share, kept[i].think);
        }
        kept.resize(n);
        std::sort(kept.begin(), kept.end(), nearest);
    }
    // The nearest that no reachable state leaves without a move (as far as the census looks).
    for (Kept& k : kept) {
        const level::LevelParseResult parsed = level::ParseLevel(k.level.dump(), plan.name);
        SolveOptions census;
        census.wholeCensus = true;
        census.maxStates = plan.censusStates;
        if (Solve(*parsed.level, census).softlocks > 0) continue;
        out.level = std::move(k.level);
        out.share = k.share;
        out.think = k.think;
        break;
    }
    return out;
}

// Written by hand so that each stop, truck and car has a line of its own. The JSON must hold every
// key read here, as Pack's does, because reading a missing key from a const object is not allowed.
std::string LevelText(const json& L) {
    std::ostringstream o;
    o << "{\n";
    o << "  \"format\": 1,\n  \"name\": " << L["name"].dump() << ",\n  \"tutorial\": " << L["tutorial"].dump() << ",\n";
    o << "  \"grid\": " << L["grid"].dump(-1, ' ', false) << ",\n";
    o << "  \"lane\": {\"z\": " << L["lane"]["z"].dump() << ", \"stops\": [\n";
    const auto& stops = L["lane"]["stops"];
    // The comma goes between entries and not after the last, which JSON forbids; the truck and car
    // lists below do the same.
    for (std::size_t i = 0; i < stops.size(); ++i) o << "    " << stops[i].dump() << (i + 1 < stops.size() ? ",\n" : "\n");
    o << "  ]},\n  \"trucks\": [\n";
    const auto& trucks = L["trucks"];
    for (std::size_t i = 0; i < trucks.size(); ++i) o << "    " << trucks[i].dump() << (i + 1 < trucks.size() ? ",\n" : "\n");
    o << "  ],\n  \"queue\": {\n    \"spots\": " << L["queue"]["spots"].dump() << ",\n    \"extraSpots\": " << L["queue"]["extraSpots"].dump()
      << "\n  },\n  \"cars\": [\n";
    const auto& cars = L["cars"];
    for (std::size_t i = 0; i < cars.size(); ++i) o << "    " << cars[i].dump() << (i + 1 < cars.size() ? ",\n" : "\n");
    o << "  ],\n  \"booths\": " << L["booths"].dump() << ",\n";
    o << "  \"helicopter\": " << L["helicopter"].dump() << "\n}\n";
    return o.str();
}

}  // namespace tools
