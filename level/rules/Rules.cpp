/*
 * Decides who may board a truck and keeps the counts that answer depends on. The functions hold no
 * state of their own: callers pass in a TruckFill or a delivery count, and the functions that take
 * it by plain reference change it. On a VIP truck two sets of numbers move separately, the total
 * bookings and the places received per kind, so a car's boarding may touch both. A tapped car goes
 * through DecideTap and then BoardFromLot, while a waiting car is picked by PassSends and booked
 * by TakeFromQueue. The remaining functions only read their input, to judge a full queue, choose a
 * spot or step the level on.
 */
#include "level/rules/Rules.h"

#include <climits>

namespace rules {

namespace {
// Returns a reference so that callers can raise the matching counter in place; TotalOf gives the
// limit for the same kind.
int& ReceivedOf(TruckFill& t, bool vipCar) { return vipCar ? t.vipReceived : t.normalReceived; }
int TotalOf(const TruckFill& t, bool vipCar) { return vipCar ? t.totalVip : t.totalNormal; }
}  // namespace

bool Fits(const TruckFill& truck, CarKind car) {
    if (truck.color != car.color || truck.booked >= kTruckPlaces) return false;
    if (truck.vip) return car.vip ? truck.vipReceived < truck.totalVip : truck.normalReceived < truck.totalNormal;
    // A truck without VIP places takes any car of its colour, VIP or not.
    return true;
}

TapDecision DecideTap(const TruckFill& truck, CarKind car, int sameColourWaiting) {
    const bool sameColour = truck.color == car.color;
    // A fourth car of a colour never goes aboard while three of it wait: they go first.
    if (truck.booked >= kTruckPlaces || sameColourWaiting >= kTruckPlaces) return {false, "Not Matched but greater than 3"};
    // The order of these tests matters. With totalVip 1 and vipReceived 1, a VIP car of the
    // truck's colour fails here and is refused on the next line, even if ordinary places are open.
    // A VIP car facing a plain truck of its colour passes both refusals and reaches the last
    // return.
    if (car.vip && truck.vip && sameColour && truck.vipReceived < truck.totalVip) return {true, "VipMatched"};
    if (car.vip && (truck.vip || !sameColour)) return {false, "Not Vip Matched but Less than 3"};
    if (!sameColour) return {false, "Not Matched but Less than 3"};
    if (truck.vip) {
        // Ordinary places all taken: to the queue, and the car's text stays as it was.
        if (truck.normalReceived < truck.totalNormal) return {true, "Matched"};
        return {false, nullptr};
    }
    return {true, "Matched"};
}

bool BoardFromLot(TruckFill& truck, CarKind car) {
    const bool matchedText = CountPlaceOfKind(truck, car);
    // The booking goes up even when no place of the car's kind was counted, so the caller must
    // have checked for room first.
    BookPlace(truck);
    return matchedText;
}

bool CountPlaceOfKind(TruckFill& truck, CarKind car) {
    bool matchedText = false;
    // A plain truck keeps no counts per kind, so for it nothing changes here and the result is
    // false.
    if (truck.vip && truck.color == car.color) {
        if (car.vip) {
            if (truck.vipReceived < truck.totalVip) truck.vipReceived += 1;
        } else if (truck.normalReceived < truck.totalNormal) {
            truck.normalReceived += 1;
            matchedText = true;
        }
    }
    return matchedText;
}

bool PassSends(TruckFill& truck, CarKind car, int sent) {
    if (car.color != truck.color) return false;
    if (truck.vip) {
        int& received = ReceivedOf(truck, car.vip);
        if (received >= TotalOf(truck, car.vip)) return false;
        received += 1;
        return sent < kTruckPlaces;
    }
    // For a plain truck nothing is counted yet; booked rises later, in TakeFromQueue.
    return sent < kTruckPlaces && truck.booked < kTruckPlaces;
}

bool TakeFromQueue(TruckFill& truck, int matched) {
    // Reads matched but leaves it alone; CountDelivery is what raises it.
    if (matched >= kTruckPlaces || truck.booked >= kTruckPlaces) return false;
    truck.booked += 1;
    return true;
}

bool CountDelivery(int& matched) {
    if (matched >= kTruckPlaces) return false;
    matched += 1;
    return true;
}

bool DeliveredFillsTruck(int& matched) {
    matched += 1;
    // With matched at 2, this call makes it 3, resets it to 0 and returns true.
    if (matched != kTruckPlaces) return false;
    matched = 0;
    return true;
}

bool QueueFilledTruck(int& matched) {
    // Adds nothing itself, unlike DeliveredFillsTruck, so the deliveries must be counted before
    // this call.
    if (matched < kTruckPlaces) return false;
    matched = 0;
    return true;
}

void CountWaitingAboard(TruckFill& truck, std::span<const CarKind> waiting) {
    int vipCount = 0;
    int normalCount = 0;
    for (const CarKind& car : waiting) {
        if (car.color != truck.color) continue;
        if (truck.vip) {
            int& count = car.vip ? vipCount : normalCount;
            if (count < TotalOf(truck, car.vip)) {
                truck.booked += 1;
                count += 1;
            }
        } else if (truck.booked < kTruckPlaces) {
            // With booked at 1 and four waiting cars of this colour, two are counted and booked
            // stops at 3.
            truck.booked += 1;
        }
    }
}

void LiftAboard(TruckFill& truck, CarKind car) {
    // The helicopter takes what it is given: no colour or room is checked here.
    if (truck.vip) ReceivedOf(truck, car.vip) += 1;
}

bool HasRoomForCheck(const TruckFill* truck) {
    // A null truck skips this test and counts as having room, so callers that care must test for
    // null themselves.
    if (truck && truck->vip) return truck->vipReceived < truck->totalVip && truck->normalReceived < truck->totalNormal;
    return true;
}

bool NoWaitingCarFits(const TruckFill* main, std::span<const std::optional<CarKind>> waiting) {
    if (!main) return true;
    bool nothingFits = true;
    for (const auto& car : waiting) {
        if (!car) return false;  // a car has left: the queue is not really full
        if (car->color != main->color) continue;
        if (main->vip && !HasRoomForCheck(main)) {
            nothingFits = true;
            continue;
        }
        // A plain truck of the car's colour ends the search here whatever its bookings; QueueStuck
        // looks at those separately.
        return false;
    }
    return nothingFits;
}

bool NoWaitingCarFitsEither(const TruckFill* main, const TruckFill* upcoming,
                            std::span<const std::optional<CarKind>> waiting) {
    for (const auto& car : waiting) {
        if (!car) return false;
        const bool fitsMain = main && car->color == main->color;
        const bool fitsUpcoming = upcoming && car->color == upcoming->color;
        if (!fitsMain && !fitsUpcoming) continue;
        if (car->vip) {
            // If fitsUpcoming is false the car matched main, so main is not null whenever its room
            // settles the answer.
            if (HasRoomForCheck(main) || fitsUpcoming) return false;
            continue;
        }
        if (main && main->vip) {
            if (HasRoomForCheck(main)) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool QueueStuck(bool queueFull, bool trucksMoving, const TruckFill* main, bool nothingFits) {
    return queueFull && !trucksMoving && main && main->booked < kTruckPlaces && nothingFits;
}

int NextFreeSpot(std::span<const SpotState> spots) {
    int best = -1;
    int smallest = INT_MAX;
    for (std::size_t i = 0; i < spots.size(); ++i)
        if (!spots[i].filled && spots[i].number < smallest) {
            // The comparison is strict, so of two free spots with equal numbers the earlier index
            // wins.
            smallest = spots[i].number;
            best = static_cast<int>(i);
        }
    return best;
}

int SpotAfterOpening(std::span<const SpotState> spots, int named) {
    if (named >= 0 && named < static_cast<int>(spots.size()) && !spots[static_cast<std::size_t>(named)].filled) return named;
    return NextFreeSpot(spots);
}

bool TruckLeftWins(int& pointsEarned, int totalPointsToComplete) {
    pointsEarned += 1;
    // Equality makes this true only on the call that reaches the total, not on later ones.
    return pointsEarned == totalPointsToComplete;
}

NextLevel AfterWin(int levelIndex) {
    if (levelIndex < levelindex::kLastIndex) return {levelIndex + 1, false};
    return {levelindex::kLoopFrom, true};
}

bool HelicopterCanLift(const TruckFill& truck, CarKind car) {
    if (car.color != truck.color) return false;
    // Unlike Fits, this does not look at booked for a VIP truck; the places of the car's kind
    // decide alone.
    if (truck.vip) return car.vip ? truck.vipReceived < truck.totalVip : truck.normalReceived < truck.totalNormal;
    return truck.booked < kTruckPlaces;
}

}  // namespace rules
