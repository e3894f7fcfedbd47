#include "level/rules/FromLevel.h"

#include <algorithm>

namespace rules {

TruckFill FillOf(const level::TruckDef& t) {
    TruckFill f;
    f.color = static_cast<CarColor>(t.color);
    f.vip = t.vip;
    if (t.vip) {
        f.totalVip = t.vipCars;
        f.totalNormal = t.normalCars;
    }
    return f;
}

CarKind KindOf(const level::CarDef& c) { return CarKind{static_cast<CarColor>(c.color), c.vip}; }

std::vector<int> LaneOrder(const level::LevelDef& def) {
    std::vector<int> order(def.trucks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Every truck moves one stop towards the lane's end at each change, so the nearer a
    // truck starts to the end, the sooner it is loaded.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return def.IndexOfStop(def.trucks[static_cast<std::size_t>(a)].stop) <
               def.IndexOfStop(def.trucks[static_cast<std::size_t>(b)].stop);
    });
    return order;
}

LevelModel ModelOf(const level::LevelDef& def) {
    std::vector<TruckFill> trucks;
    for (int i : LaneOrder(def)) trucks.push_back(FillOf(def.trucks[static_cast<std::size_t>(i)]));
    std::vector<CarKind> cars;
    std::vector<int> after;
    for (const auto& c : def.cars) {
        cars.push_back(KindOf(c));
        after.push_back(-1);
    }
    // A booth's cars follow the lot's, each coming out once the one before has left.
    for (const auto& b : def.booths)
        for (std::size_t i = 0; i < b.cars.size(); ++i) {
            after.push_back(i == 0 ? -1 : static_cast<int>(cars.size()) - 1);
            cars.push_back(KindOf(b.cars[i]));
        }
    std::vector<int> spots;
    for (const auto& s : def.queueSpots) spots.push_back(s.number);
    std::vector<int> extra;
    for (const auto& s : def.extraSpots) extra.push_back(s.number);
    return LevelModel(std::move(trucks), std::move(cars), std::move(spots), std::move(after), std::move(extra));
}

}  // namespace rules
