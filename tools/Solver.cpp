#include "tools/Solver.h"

#include <algorithm>
#include <unordered_set>

#include "gameplay/rules/FromLevel.h"

namespace tools {

std::vector<std::string> CarNames(const level::LevelDef& def) {
    std::vector<std::string> names;
    for (const auto& c : def.cars) names.push_back(c.name);
    for (const auto& b : def.booths)
        for (const auto& c : b.cars) names.push_back(c.name);
    return names;
}

namespace {

int SameColourWaiting(const rules::LevelModel& m, CarColor c) {
    int n = 0;
    for (int w : m.waiting()) n += m.cars()[static_cast<std::size_t>(w)].kind.color == c;
    return n;
}

}  // namespace

std::vector<Move> MovesOf(const LotMap& lot, const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed) {
    std::vector<Move> moves;
    const rules::TruckFill* truck = m.mainTruck();
    if (m.status() != rules::LevelStatus::Playing || !truck) return moves;
    std::vector<std::uint8_t> blocked, toTruck, toSpot;
    lot.Occupancy(m, blocked);
    const int spot = rules::NextFreeSpot(m.spots());
    bool truckFlooded = false, spotFlooded = false;
    const auto& cars = m.cars();
    std::vector<Move> queued;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        if (!cars[i].inLot) continue;
        const int c = static_cast<int>(i);
        if (lot.mystery(c) && !revealed[i]) continue;
        const rules::TapDecision d = rules::DecideTap(*truck, cars[i].kind, SameColourWaiting(m, cars[i].kind.color));
        if (d.toTruck) {
            if (!truckFlooded) lot.Flood(blocked, lot.truckTarget(), toTruck), truckFlooded = true;
            if (lot.CanLeave(c, lot.truckTarget(), blocked, toTruck)) moves.push_back({c, true});
        } else if (spot >= 0) {
            if (!spotFlooded) lot.Flood(blocked, lot.spotTarget(spot), toSpot), spotFlooded = true;
            if (lot.CanLeave(c, lot.spotTarget(spot), blocked, toSpot)) queued.push_back({c, false});
        }
        // The tutorial hand holds back every tap but on its car, the first of the list.
        if (lot.tutorial()) break;
    }
    moves.insert(moves.end(), queued.begin(), queued.end());
    return moves;
}

void Reveal(const LotMap& lot, const rules::LevelModel& m, std::vector<std::uint8_t>& revealed) {
    for (int c = 0; c < lot.carCount(); ++c)
        if (lot.mystery(c) && !revealed[static_cast<std::size_t>(c)] && m.cars()[static_cast<std::size_t>(c)].inLot &&
            lot.Revealed(c, m))
            revealed[static_cast<std::size_t>(c)] = 1;
}

namespace {

// Which cars never stand in anybody's way: every cell around them is a cell nothing can
// ever block (no car, booth or queue spot covers it), so a path through their cells can
// always go round them instead. Such cars are grouped by the part of those always-open
// cells they touch: two of them in one group can reach exactly the same places in every
// state the level can come to.
struct FreeStanding {
    std::vector<int> group;  // per car: -1, or the group of always-open cells it touches
};

FreeStanding FindFreeStanding(const level::LevelDef& def, const LotMap& lot) {
    const int n = lot.cellCount(), sy = lot.sizeY();
    std::vector<std::uint8_t> ever(static_cast<std::size_t>(n), 0);
    for (int c = 0; c < lot.carCount(); ++c)
        for (int cell : lot.carCells(c)) ever[static_cast<std::size_t>(cell)] = 1;
    for (const auto& cells : lot.boothCells())
        for (int cell : cells) ever[static_cast<std::size_t>(cell)] = 1;
    for (const auto& cells : lot.spotCells())
        for (int cell : cells) ever[static_cast<std::size_t>(cell)] = 1;
    std::vector<int> comp(static_cast<std::size_t>(n), -1);
    int groups = 0;
    for (int i = 0; i < n; ++i) {
        if (ever[static_cast<std::size_t>(i)] || comp[static_cast<std::size_t>(i)] >= 0) continue;
        std::vector<int> open{i};
        comp[static_cast<std::size_t>(i)] = groups;
        while (!open.empty()) {
            const int c = open.back();
            open.pop_back();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = c / sy + dx, y = c % sy + dy;
                    if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= lot.sizeX() || y >= sy) continue;
                    const int m = x * sy + y;
                    if (ever[static_cast<std::size_t>(m)] || comp[static_cast<std::size_t>(m)] >= 0) continue;
                    comp[static_cast<std::size_t>(m)] = groups;
                    open.push_back(m);
                }
        }
        ++groups;
    }
    FreeStanding fs;
    fs.group.assign(static_cast<std::size_t>(lot.carCount()), -1);
    for (int c = 0; c < static_cast<int>(def.cars.size()); ++c) {
        // Nor may it be something a mystery car looks past.
        if (def.cars[static_cast<std::size_t>(c)].mystery || lot.InAnyProbe(c)) continue;
        const auto& own = lot.carCells(c);
        int group = -2;
        for (int cell : own) {
            for (int dx = -1; dx <= 1 && group != -1; ++dx)
                for (int dy = -1; dy <= 1 && group != -1; ++dy) {
                    const int x = cell / sy + dx, y = cell % sy + dy;
                    if (x < 0 || y < 0 || x >= lot.sizeX() || y >= sy) continue;
                    const int m = x * sy + y;
                    if (std::find(own.begin(), own.end(), m) != own.end()) continue;
                    const int g = comp[static_cast<std::size_t>(m)];
                    if (g < 0 || (group >= 0 && g != group)) group = -1;
                    else group = g;
                }
        }
        fs.group[static_cast<std::size_t>(c)] = group >= 0 ? group : -1;
    }
    return fs;
}

struct Walk {
    const level::LevelDef& def;
    const LotMap& lot;
    const SolveOptions& options;
    FreeStanding fs;
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    SolveResult result;
    std::vector<int> path;
    bool stop = false;

    std::string KeyOf(const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed) {
        std::string k = m.Key();
        k += '#';
        for (int c = 0; c < lot.carCount(); ++c)
            if (lot.mystery(c)) k += static_cast<char>('0' + revealed[static_cast<std::size_t>(c)]);
        return k;
    }

    void Visit(const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed) {
        if (stop) return;
        if (!seen.insert(KeyOf(m, revealed)).second) return;
        ++result.states;
        if (result.states >= options.maxStates) {
            stop = true;
            return;
        }
        if (m.status() == rules::LevelStatus::Won) {
            ++result.winStates;
            if (!result.won) {
                result.won = true;
                result.order = path;
            }
            if (!options.wholeCensus) stop = true;
            return;
        }
        if (m.status() == rules::LevelStatus::Lost) {
            ++result.lostStates;
            return;
        }
        std::vector<Move> moves = MovesOf(lot, m, revealed);
        if (moves.empty()) {
            ++result.softlocks;
            if (result.softlockOrders.size() < 5) {
                std::vector<std::string> order;
                for (int c : path) order.push_back(names[static_cast<std::size_t>(c)]);
                result.softlockOrders.push_back(std::move(order));
            }
            return;
        }
        Prune(m, moves);
        for (const Move& mv : moves) {
            rules::LevelModel next = m;
            next.Tap(mv.car);
            std::vector<std::uint8_t> r = revealed;
            Reveal(lot, next, r);
            path.push_back(mv.car);
            Visit(next, r);
            path.pop_back();
            if (stop) return;
        }
    }

    void Prune(const rules::LevelModel& m, std::vector<Move>& moves) {
        const rules::TruckFill* truck = m.mainTruck();
        // Dominance: a free-standing car straight onto an ordinary truck.
        if (options.dominance && !options.wholeCensus)
        for (const Move& mv : moves)
            if (mv.toTruck && fs.group[static_cast<std::size_t>(mv.car)] >= 0 && truck && !truck->vip &&
                !m.cars()[static_cast<std::size_t>(mv.car)].kind.vip) {
                moves = {mv};
                return;
            }
        // Symmetry: of free-standing cars alike in kind, destination and group, the first.
        if (!options.symmetry) return;
        std::vector<Move> kept;
        for (const Move& mv : moves) {
            const int g = fs.group[static_cast<std::size_t>(mv.car)];
            bool twin = false;
            if (g >= 0)
                for (const Move& k : kept)
                    if (fs.group[static_cast<std::size_t>(k.car)] == g && k.toTruck == mv.toTruck &&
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
    Walk w{def, lot, options, FindFreeStanding(def, lot), CarNames(def), {}, {}, {}, false};
    rules::LevelModel start = rules::ModelOf(def);
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(lot.carCount()), 0);
    Reveal(lot, start, revealed);
    w.Visit(start, revealed);
    SolveResult r = std::move(w.result);
    r.exhaustive = !w.stop || (r.won && !options.wholeCensus && r.states < options.maxStates);
    if (w.stop && r.states >= options.maxStates) r.exhaustive = false;
    for (int c : r.order) r.names.push_back(w.names[static_cast<std::size_t>(c)]);
    // The fullest the queue gets along the winning order.
    rules::LevelModel m = rules::ModelOf(def);
    for (int c : r.order) {
        m.Tap(c);
        r.maxWaiting = std::max(r.maxWaiting, static_cast<int>(m.waiting().size()));
    }
    return r;
}

}  // namespace tools
