// The rules of a level, free of the engine: how full a truck is, whether a car fits the
// truck at the loading stop, where a tapped car goes, what a queue pass sends, which
// queue spot is handed out next, when the queue is stuck and when the level is won.
// Each rule is one function over plain values. The components apply them at the moments
// the game gives them (a found path, a truck change, a parked car) and keep their own
// fields in step; LevelModel plays a whole level through them with no engine at all.
#pragma once
#include <optional>
#include <span>
#include <vector>

#include "level/CarColor.h"
#include "level/LevelIndex.h"

namespace rules {

// Places on a truck.
constexpr int kTruckPlaces = 3;
// Waiting spots of the queue row, and with the extra-spots ability opened.
constexpr int kQueueSpaces = 5;
constexpr int kExtraSpots = 3;
constexpr int kQueueSpacesWithExtra = kQueueSpaces + kExtraSpots;
// The abilities open once the player is past these level indices: the extra spots from
// the twelfth level on, the helicopter from the sixteenth. The level loader's locks, the
// buttons' switches and the level solver all read these two.
constexpr int kExtraSpotsFromLevel = 10;
constexpr int kHelicopterFromLevel = 14;

inline bool ExtraSpotsUnlocked(int levelPlayed) { return levelPlayed > kExtraSpotsFromLevel; }
// The queue's capacity as the queue-full checks count it (TotalSpacesForCarWaiting).
constexpr int QueueCapacity(bool extraSpotsOpen) { return extraSpotsOpen ? kQueueSpacesWithExtra : kQueueSpaces; }
inline bool HelicopterUnlocked(int levelPlayed) { return levelPlayed > kHelicopterFromLevel; }

// What the rules need to know of a car.
struct CarKind {
    CarColor color = CarColor::Red;
    bool vip = false;
    bool operator==(const CarKind&) const = default;
};

// How full one truck is: `booked` is the truck's SmallCarCounter (cars booked for it or
// delivered to it); a VIP truck also counts its VIP and ordinary places apart.
struct TruckFill {
    CarColor color = CarColor::Red;
    bool vip = false;
    int totalVip = 0;
    int totalNormal = 0;
    int vipReceived = 0;
    int normalReceived = 0;
    int booked = 0;
    bool operator==(const TruckFill&) const = default;
};

// Whether the truck can still take this car, by its kind and colour: the check a car
// makes again once its path is found, before it takes its place.
bool Fits(const TruckFill& truck, CarKind car);

// Where a tapped car drives. `debug` is the car's Debuging text for the decision, or null
// when the decision leaves it as it was.
struct TapDecision {
    bool toTruck = false;
    const char* debug = nullptr;
};
// `sameColourWaiting`: cars of the car's colour in the queue.
TapDecision DecideTap(const TruckFill& truck, CarKind car, int sameColourWaiting);

// A car from the lot takes its place on the truck (its path there was found): the place
// of its kind on a VIP truck of its colour, then the booking. Returns whether the car's
// Debuging turns to "Matched" (an ordinary place of a VIP truck).
bool BoardFromLot(TruckFill& truck, CarKind car);
// The two halves of boarding, for the moments the game takes them apart.
bool CountPlaceOfKind(TruckFill& truck, CarKind car);
inline void BookPlace(TruckFill& truck) { truck.booked += 1; }

// One entry of a queue pass: whether the pass sends this waiting car to the truck
// (`sent` counts the cars this pass has sent). A VIP truck counts the place at once.
bool PassSends(TruckFill& truck, CarKind car, int sent);
// A sent car leaves the queue for the truck: the place is booked unless the truck or
// its deliveries (`matched`) are already full. Returns whether it drives over.
bool TakeFromQueue(TruckFill& truck, int matched);
// A sent car is counted as a delivery, once the delivery count allows one more.
// Returns false (and changes nothing) when three have been delivered already.
bool CountDelivery(int& matched);
// A car that reached the truck: true once the third delivery is in, and the count
// starts over for the next truck.
bool DeliveredFillsTruck(int& matched);

// After a queue pass: true when the cars it sent have filled the truck (it must leave in
// turn), and the count starts over.
bool QueueFilledTruck(int& matched);

// At a truck change the truck that is leaving counts the waiting cars of its colour that
// it still has places for.
void CountWaitingAboard(TruckFill& truck, std::span<const CarKind> waiting);

// The helicopter sets a car on the truck: the place of its kind (VIP trucks), then the
// booking on delivery.
void LiftAboard(TruckFill& truck, CarKind car);

// Whether the helicopter may lift this car from the lot onto the truck at the loading
// stop: the car has the truck's colour and the truck a place of the car's kind left (a
// VIP truck counts its VIP and ordinary places apart; an ordinary truck its bookings).
bool HelicopterCanLift(const TruckFill& truck, CarKind car);

// An ability's saved charges after one press: a charge is spent when there is one, else
// the press offers the rewarded ad and nothing is spent.
struct ChargePress {
    bool spent = false;  // the ability is used now
    int left = 0;        // the charges stored after the press
};
inline ChargePress PressAbility(int charges) {
    if (charges <= 0) return {false, 0};
    return {true, charges - 1};
}

// Room for one more car as the queue-full checks judge a truck: a VIP truck needs both
// kinds of place open; a truck without VIP places always has room.
bool HasRoomForCheck(const TruckFill* truck);

// The queue-full checks. `waiting` lists the waiting cars in order; an empty entry is a
// car that has left the scene, which means the queue is not really full.
// At rest: no waiting car fits the truck at the loading stop.
bool NoWaitingCarFits(const TruckFill* main, std::span<const std::optional<CarKind>> waiting);
// During a truck change: no waiting car fits the truck arriving at the loading stop or
// the one behind it.
bool NoWaitingCarFitsEither(const TruckFill* main, const TruckFill* upcoming,
                            std::span<const std::optional<CarKind>> waiting);
// Whether a queue-full check ends the level: the queue is full, the truck at the stop
// can still take cars (else a change is on its way), nothing moves, and nothing fits.
bool QueueStuck(bool queueFull, bool trucksMoving, const TruckFill* main, bool nothingFits);

// The queue spots: the free spot with the lowest number is handed out next.
struct SpotState {
    int number = 0;
    bool filled = false;
};
// Index of the spot to hand out next, or -1 when every spot is filled.
int NextFreeSpot(std::span<const SpotState> spots);
// The spot handed out next once the extra spots have joined `spots`: the one named before
// (`named`, an index or -1) while it is still free, so the next car still goes where it
// was going; a taken one would turn every car away, so then the lowest free spot.
int SpotAfterOpening(std::span<const SpotState> spots, int named);

// A filled truck has left: one more point; true when that point wins the level.
bool TruckLeftWins(int& pointsEarned, int totalPointsToComplete);

// The stored level index after a win: on to the next, and after the last level the run
// starts over from levelindex::kLoopFrom.
struct NextLevel {
    int index = 0;
    bool loopedOver = false;  // the whole run has been played once
};
NextLevel AfterWin(int levelIndex);

}  // namespace rules
