#include "tools/Generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "flow/LevelTemplate.h"
#include "tools/Checks.h"
#include "tools/Solver.h"
#include "tools/Stats.h"

namespace tools {

namespace {

using nlohmann::json;

constexpr float kMainX = 2.0f;
constexpr float kBottomRow = -14.0f;

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

json Lane(int trucks) {
    json stops = json::array();
    stops.push_back({{"name", "Stop_Exit"}, {"x", 10}, {"role", "exit"}, {"rayLength", 3}});
    stops.push_back({{"name", "Stop_Main"}, {"x", 2}, {"role", "main"}, {"rayLength", 3}});
    stops.push_back({{"name", "Stop_Upcoming"}, {"x", -6}, {"role", "upcoming"}, {"rayLength", 3}});
    for (int i = 3; i <= trucks + 1; ++i)
        stops.push_back({{"name", "Stop_" + std::to_string(i)}, {"x", -6 - 8 * (i - 2)}, {"rayLength", 3}});
    return {{"z", 13}, {"stops", stops}};
}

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

json Pack(const LotPlan& plan, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const int colours = std::clamp(plan.colours, 1, level::kColorCount);
    const int trucks = std::max(plan.trucks, colours);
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
    for (int t = 0; t < trucks; ++t) {
        json truck = {{"name", "Truck_" + Two(t + 1)}, {"color", level::ColorName(lane[static_cast<std::size_t>(t)])},
                      {"stop", t == 0 ? std::string("Stop_Upcoming") : "Stop_" + std::to_string(t + 2)}};
        if (std::find(vipTrucks.begin(), vipTrucks.end(), t) != vipTrucks.end()) {
            truck["vip"] = {{"vipCars", 1}, {"normalCars", 2}};
            vipColour.push_back(lane[static_cast<std::size_t>(t)]);
        }
        trucksJson.push_back(truck);
    }

    // Three cars a truck; a VIP place takes one of them as a VIP car.
    struct Car {
        int colour;
        bool vip = false;
        bool mystery = false;
    };
    std::vector<Car> cars;
    for (int c : lane)
        for (int k = 0; k < 3; ++k) cars.push_back({c});
    for (int c : vipColour)
        for (Car& car : cars)
            if (car.colour == c && !car.vip) {
                car.vip = true;
                break;
            }
    std::shuffle(cars.begin(), cars.end(), rng);
    std::vector<Car> booth;
    for (auto it = cars.begin(); it != cars.end() && static_cast<int>(booth.size()) < plan.boothCars;) {
        if (!it->vip) {
            booth.push_back(*it);
            it = cars.erase(it);
        } else {
            ++it;
        }
    }

    // A booth and its exit take the width of three columns and a half beside the lot.
    const int columns = std::clamp(plan.columns, 1, booth.empty() ? kMaxCarColumns : kMaxCarColumns - 4);
    int rows = std::max(plan.rows, 1);
    while (columns * rows < static_cast<int>(cars.size())) ++rows;
    const float left = kMainX - static_cast<float>(columns / 2) + 0.5f;
    std::vector<std::pair<float, float>> slots;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) slots.emplace_back(left + static_cast<float>(c), kBottomRow + 2.0f * static_cast<float>(r));
    std::shuffle(slots.begin(), slots.end(), rng);
    slots.resize(cars.size());
    const float top = kBottomRow + 2.0f * static_cast<float>(rows - 1);
    // Mystery cars sit with cars on their left, right and in front, so they start hidden
    // (a free side would reveal them at once).
    auto taken = [&](float x, float z) {
        for (const auto& s : slots)
            if (std::abs(s.first - x) < 0.01f && std::abs(s.second - z) < 0.01f) return true;
        return false;
    };
    int mystery = 0;
    for (std::size_t i = 0; i < cars.size() && mystery < plan.mystery; ++i) {
        const auto [x, z] = slots[i];
        if (!cars[i].vip && z < top && taken(x - 1, z) && taken(x + 1, z) && taken(x, z + 2))
            cars[i].mystery = true, ++mystery;
    }

    // The car list reads top row first, left to right.
    std::vector<std::size_t> order(cars.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (slots[a].second != slots[b].second) return slots[a].second > slots[b].second;
        return slots[a].first < slots[b].first;
    });
    json carsJson = json::array();
    int n = 0;
    for (std::size_t i : order) {
        json car = {{"name", "Car_" + Two(++n)}, {"color", level::ColorName(cars[i].colour)},
                    {"position", {slots[i].first, slots[i].second}}};
        if (cars[i].vip) car["vip"] = true;
        if (cars[i].mystery) car["mystery"] = true;
        carsJson.push_back(car);
    }
    json booths = json::array();
    if (!booth.empty()) {
        const float z = kBottomRow + 2.0f * static_cast<float>(std::min(rows - 1, 1));
        json held = json::array();
        int b = 0;
        for (const Car& c : booth) held.push_back({{"name", "Booth_" + Two(++b)}, {"color", level::ColorName(c.colour)}});
        booths.push_back({{"name", "Booth"}, {"side", "right"}, {"position", {left - 2.5f, z}}, {"exit", {left - 1.0f, z}},
                          {"rayLength", 1.0}, {"cars", held}});
    }

    return json{{"format", 1},
                {"name", plan.name},
                {"tutorial", false},
                {"grid", {{"worldSize", {24, 30}}, {"nodeRadius", 0.5}, {"position", {0, 0, 0}}}},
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
        json level;
    };
    std::vector<Kept> kept;
    for (int t = 0; t < plan.tries; ++t) {
        json candidate = Pack(plan, seed * 1000003u + static_cast<std::uint32_t>(t));
        ++out.candidates;
        const level::LevelParseResult parsed = level::ParseLevel(candidate.dump(), plan.name);
        if (!parsed.level || !ShippingProblems(*parsed.level, plan.name).empty()) continue;
        SolveOptions quick;
        quick.maxStates = 100000;
        if (!Solve(*parsed.level, quick).won) continue;
        int softlocked = 0;
        const double share = RandomWinShare(*parsed.level, plan.runs, seed + static_cast<std::uint32_t>(t), &softlocked);
        if (softlocked > 0) continue;
        // Compared on a log scale: 2 % against 4 % is as far as 20 % against 40 %.
        const double gap = std::abs(std::log(std::max(share, 1e-4)) - std::log(std::max(plan.targetShare, 1e-4)));
        kept.push_back({gap, share, std::move(candidate)});
    }
    out.kept = static_cast<int>(kept.size());
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.gap < b.gap; });
    // The nearest that no reachable state leaves without a move (as far as the census looks).
    for (Kept& k : kept) {
        const level::LevelParseResult parsed = level::ParseLevel(k.level.dump(), plan.name);
        SolveOptions census;
        census.wholeCensus = true;
        census.maxStates = plan.censusStates;
        if (Solve(*parsed.level, census).softlocks > 0) continue;
        out.level = std::move(k.level);
        out.share = k.share;
        break;
    }
    return out;
}

std::string LevelText(const json& L) {
    std::ostringstream o;
    o << "{\n";
    o << "  \"format\": 1,\n  \"name\": " << L["name"].dump() << ",\n  \"tutorial\": " << L["tutorial"].dump() << ",\n";
    o << "  \"grid\": " << L["grid"].dump(-1, ' ', false) << ",\n";
    o << "  \"lane\": {\"z\": " << L["lane"]["z"].dump() << ", \"stops\": [\n";
    const auto& stops = L["lane"]["stops"];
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
