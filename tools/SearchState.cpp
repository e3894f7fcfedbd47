#include "tools/SearchState.h"

namespace tools::search {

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

}  // namespace tools::search
