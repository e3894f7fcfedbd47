/*
 * Finds the cars that can be ignored as obstacles, from the fixed geometry alone and before any
 * tap is played. It marks the cells something could ever cover, splits the rest into connected
 * areas, and then gives a car an area's number when its whole surround lies in that one area.
 */
#include "tools/SearchState.h"

namespace tools::search {

FreeStanding FindFreeStanding(const level::LevelDef& def, const LotMap& lot) {
    const int n = lot.cellCount();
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
            // The callback returns false throughout, so all the neighbours are seen; cells are
            // marked on being pushed and enter the list once.
            lot.AnyNeighbour(c, [&](int m) {
                if (ever[static_cast<std::size_t>(m)] || comp[static_cast<std::size_t>(m)] >= 0) return false;
                comp[static_cast<std::size_t>(m)] = groups;
                open.push_back(m);
                return false;
            });
        }
        ++groups;
    }
    FreeStanding fs;
    fs.group.assign(static_cast<std::size_t>(lot.carCount()), -1);
    // Booth cars, which follow the lot's in the numbering, keep -1.
    for (int c = 0; c < static_cast<int>(def.cars.size()); ++c) {
        // Nor may it be something a mystery car looks past.
        if (def.cars[static_cast<std::size_t>(c)].mystery || lot.InAnyProbe(c)) continue;
        const auto& own = lot.carCells(c);
        // -2 means no outside cell seen yet, -1 ruled out. Neighbours in areas 0, 0, 1 give 0, 0,
        // then -1; a car that ends on -2 gets -1 too.
        int group = -2;
        for (int cell : own) {
            // Stops at the first neighbour that is not always open, or opens onto another area.
            lot.AnyNeighbour(cell, [&](int m) {
                if (std::find(own.begin(), own.end(), m) != own.end()) return false;
                const int g = comp[static_cast<std::size_t>(m)];
                group = g < 0 || (group >= 0 && g != group) ? -1 : g;
                return group == -1;
            });
            if (group == -1) break;
        }
        fs.group[static_cast<std::size_t>(c)] = group >= 0 ? group : -1;
    }
    return fs;
}

}  // namespace tools::search
