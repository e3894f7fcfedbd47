// A whole level played through the rules alone: the trucks of the lane in the order they
// reach the loading stop, the queue spots, the waiting cars and the cars still in the
// lot. Each tap is resolved at once, as the game resolves it once everything has come to
// rest: the car boards or parks, a full truck leaves, the next one moves up and the
// queue passes send what fits, the level is won or the queue is stuck. No frames, no
// engine; the level solver explores a level through this.
//
// Whether a car can find its way out of the lot is not a rule of the queue: the caller
// says so (the game's path search, or any other judge) by tapping only cars that can.
//
// The two abilities are here too, each resolved to rest like a tap: the extra spots
// (OpenExtraSpots) and the helicopter (Lift). Whether the level has them unlocked is the
// caller's to know (rules::ExtraSpotsUnlocked / HelicopterUnlocked of the level index),
// as are the charges the player has left: the model takes no level index and spends
// nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "level/rules/Rules.h"

namespace rules {

enum class LevelStatus { Playing, Won, Lost };

enum class TapOutcome {
    ToTruck,  // boarded the truck at the loading stop (or the helicopter set it there)
    ToQueue,  // parked on a waiting spot
    Refused,  // nothing happened: the car is not in the lot, no spot is free, or the level is over
};

class LevelModel {
public:
    struct Car {
        CarKind kind;
        bool inLot = true;
        bool gone = false;  // boarded a truck and left the scene
        int after = -1;     // a booth's car: it comes into the lot once this car has left it
    };

    LevelModel() = default;
    // Trucks in lane order (the first reaches the loading stop first), the lot's cars, and
    // the numbers of the queue spots in row order. `comesOutAfter`, when given, holds per
    // car the car that must have left the lot before it comes into it, or -1 for a car in
    // the lot from the start: a booth's row, each car waiting for the one before to clear
    // the exit. `extraSpotNumbers` are the numbers of the spots the extra-spots ability
    // opens, in their order; none means the level has no such spots.
    LevelModel(std::vector<TruckFill> trucks, std::vector<CarKind> cars, std::vector<int> spotNumbers,
               std::vector<int> comesOutAfter = {}, std::vector<int> extraSpotNumbers = {});

    TapOutcome Tap(int car);

    // The extra-spots ability pressed at rest: the extra spots join the end of spots()
    // and the queue counts as full only at kQueueSpacesWithExtra cars. The next car still
    // goes to the row spot it would have gone to while that one is free; with the row
    // full it goes to the lowest free extra spot. False, and nothing changes, when the
    // spots are open already (once per level), the level has none, or the level is over.
    bool OpenExtraSpots();
    bool extraSpotsOpen() const { return extraOpen_; }
    // How many waiting cars make the queue full for its failure checks: kQueueSpaces,
    // kQueueSpacesWithExtra once the extra spots are open.
    int queueCapacity() const { return QueueCapacity(extraOpen_); }
    // The queue row's spots come first in spots(); from this index on, the extra spots.
    int rowSpots() const { return rowSpots_; }
    // The spot the next car sent to the queue takes (the game's AvalibleSpot), or -1 when
    // every spot is taken.
    int NextSpot() const { return pinned_ >= 0 ? pinned_ : NextFreeSpot(spots_); }

    // The helicopter: whether it may lift this car now. It lights the cars of the lot of
    // the loading stop's truck colour that still have a place of their kind on it, with
    // no path needed. A booth's car still inside the booth is not in the lot. A hidden
    // mystery car is in the model's lot, but the game only lights the cars it lists as in
    // the lot, and lists a mystery car once it is revealed: as for a tap, leaving out a
    // hidden one is the caller's judgement.
    bool CanLift(int car) const;
    // The helicopter lifts the car and sets it on the truck, resolved to rest: the place
    // of its kind is counted at the pick, the booking and the delivery on arrival, a third
    // delivery starts the truck change, and the car waiting behind it in a booth comes
    // out. ToTruck, or Refused (nothing changes) when CanLift says no.
    TapOutcome Lift(int car);

    LevelStatus status() const { return status_; }
    // The truck at the loading stop, or null once the lane is empty.
    const TruckFill* mainTruck() const;
    int mainTruckIndex() const { return main_; }
    const std::vector<TruckFill>& trucks() const { return trucks_; }
    const std::vector<Car>& cars() const { return cars_; }
    const std::vector<SpotState>& spots() const { return spots_; }
    const std::vector<int>& waiting() const { return waiting_; }  // car indices, in order
    // The order the next truck change's first queue pass walks: the waiting cars as the
    // last change left them (some may have gone since), then those parked after it.
    const std::vector<int>& backing() const { return backing_; }
    // The spot a waiting car booked, or -1.
    int spotOf(int car) const { return spotOf_[static_cast<std::size_t>(car)]; }
    int matched() const { return matched_; }                      // MatchedChecked
    int pointsEarned() const { return points_; }
    int totalPoints() const { return static_cast<int>(trucks_.size()); }
    // Cars still in the lot, in level order.
    std::vector<int> CarsInLot() const;

    // A compact key of the whole state, equal for equal states (for a search's seen set);
    // one byte per index, so for levels of up to 256 cars and trucks.
    std::string Key() const;

private:
    TruckFill* Main();
    int SameColourWaiting(CarColor c) const;
    std::vector<std::optional<CarKind>> WaitingKinds(const std::vector<int>& cars) const;
    void TruckChange();
    // One queue pass over `backing`; returns after the failure it finds, if any.
    void Pass(const std::vector<int>& backing, const bool* stuckAtArrival);
    void Release(int car);
    // The car has left the lot: the booth car waiting behind it comes out.
    void LeaveLot(int car);
    bool ParkedStuck() const;
    // The car has reached the truck: counted, and a third delivery sends the truck off.
    void Delivered();

    std::vector<TruckFill> trucks_;
    std::vector<Car> cars_;
    std::vector<SpotState> spots_;
    std::vector<int> spotOf_;  // per car: the spot it booked, or -1
    std::vector<int> extraNumbers_;
    int rowSpots_ = 0;
    bool extraOpen_ = false;
    // The row spot the game still names for the next queued car right after the extra
    // spots opened, when it is not the lowest free spot any more; -1 otherwise. The next
    // booking or queue pass picks again from all spots.
    int pinned_ = -1;
    std::vector<int> waiting_;
    std::vector<int> backing_;
    int main_ = 0;
    int matched_ = 0;
    int points_ = 0;
    LevelStatus status_ = LevelStatus::Playing;
};

}  // namespace rules
