/*
 * Plays a tutorial level from start to finish by always tapping the car the hand would point at,
 * and returns a message at the first obstacle. Each round picks the car, asks DecideTap where it
 * goes, checks on the lot map that it can drive there, and only then taps it in the model. The
 * model and the list of cars advance together, so the list must be updated after every tap.
 */
#include "level/rules/TutorialOrder.h"

#include <vector>

#include "level/rules/FromLevel.h"
#include "level/rules/LotMap.h"

namespace rules {

namespace {

// The car's path in the level file, as the checker's messages name fields.
std::string FieldOf(const level::LevelDef& def, int car) {
    // Car numbers run through the lot's cars first and then through each booth in turn. With 4 lot
    // cars and booths of 2 and 3, car 7 leaves rest at 3, the first booth takes off 2, and the
    // result is booths[1].cars[1].
    const std::size_t lotCars = def.cars.size();
    if (static_cast<std::size_t>(car) < lotCars) return "cars[" + std::to_string(car) + "]";
    std::size_t rest = static_cast<std::size_t>(car) - lotCars;
    for (std::size_t b = 0; b < def.booths.size(); ++b) {
        if (rest < def.booths[b].cars.size())
            return "booths[" + std::to_string(b) + "].cars[" + std::to_string(rest) + "]";
        rest -= def.booths[b].cars.size();
    }
    return "car " + std::to_string(car);
}

// Walks the same numbering as FieldOf, so both must change together.
std::string NameOf(const level::LevelDef& def, int car) {
    std::size_t i = static_cast<std::size_t>(car);
    if (i < def.cars.size()) return def.cars[i].name;
    i -= def.cars.size();
    for (const auto& b : def.booths) {
        if (i < b.cars.size()) return b.cars[i].name;
        i -= b.cars.size();
    }
    return "?";
}

}  // namespace

std::string TutorialOrderProblem(const level::LevelDef& def) {
    LevelModel m = ModelOf(def);
    const LotMap lot(def);
    const int n = lot.carCount();
    std::vector<std::uint8_t> revealed(static_cast<std::size_t>(n), 0), listed(static_cast<std::size_t>(n), 0);
    // The game's car list: the lot's shown cars in level order, then each car as it comes
    // into view (a booth's as it comes out, a mystery car once revealed) at the end.
    std::vector<int> list;
    // Reveals mystery cars before listing, so one that has just come into view joins in the same
    // call. Pass 0 adds ordinary cars and pass 1 revealed mystery cars. Entries are never removed
    // or moved, which keeps the order stable.
    auto update = [&] {
        for (int c = 0; c < n; ++c)
            if (lot.mystery(c) && !revealed[static_cast<std::size_t>(c)] && m.cars()[static_cast<std::size_t>(c)].inLot &&
                lot.Revealed(c, m))
                revealed[static_cast<std::size_t>(c)] = 1;
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 0; c < n; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                if (listed[i] || !m.cars()[i].inLot || lot.mystery(c) != (pass == 1) || (lot.mystery(c) && !revealed[i]))
                    continue;
                listed[i] = 1;
                list.push_back(c);
            }
    };
    update();

    std::vector<std::uint8_t> blocked, reach;
    for (int taps = 0; m.status() == LevelStatus::Playing; ++taps) {
        int hand = -1;
        // Cars that have left stay in the list, so the first one still in the lot is the hand's.
        for (int c : list)
            if (m.cars()[static_cast<std::size_t>(c)].inLot) {
                hand = c;
                break;
            }
        const TruckFill* truck = m.mainTruck();
        if (hand < 0 || !truck)
            return "after " + std::to_string(taps) + " taps of the hand's order no car is left for the hand to point at, "
                   "and trucks still wait";
        const CarKind kind = m.cars()[static_cast<std::size_t>(hand)].kind;
        int same = 0;
        for (int w : m.waiting()) same += m.cars()[static_cast<std::size_t>(w)].kind.color == kind.color;
        const TapDecision d = DecideTap(*truck, kind, same);
        const int spot = m.NextSpot();
        const std::string who = FieldOf(def, hand) + " (\"" + NameOf(def, hand) + "\")";
        // Returning here also guarantees that spotTarget below gets a spot index that is not
        // negative.
        if (!d.toTruck && spot < 0)
            return "after " + std::to_string(taps) + " taps the hand points at " + who +
                   ", which must wait in the queue, and no spot is free";
        const int target = d.toTruck ? lot.truckTarget() : lot.spotTarget(spot);
        // Worked out anew for each tap, because earlier taps change which cells are taken. Flood
        // needs the fresh blocked cells, and CanLeave needs both results.
        lot.Occupancy(m, blocked);
        lot.Flood(blocked, target, reach);
        if (!lot.CanLeave(hand, target, blocked, reach))
            return "after " + std::to_string(taps) + " taps the hand points at " + who + ", which cannot get out to " +
                   (d.toTruck ? "the truck" : "its queue spot") + "; every other car is held back";
        // Must come after the path check, which looks at the lot with this car still in it.
        m.Tap(hand);
        update();
    }
    if (m.status() == LevelStatus::Lost) return "the hand's order fills the queue with cars no truck takes: the level is lost";
    return {};
}

}  // namespace rules
