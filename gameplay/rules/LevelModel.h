// A whole level played through the rules alone: the trucks of the lane in the order they
// reach the loading stop, the queue spots, the waiting cars and the cars still in the
// lot. Each tap is resolved at once, as the game resolves it once everything has come to
// rest: the car boards or parks, a full truck leaves, the next one moves up and the
// queue passes send what fits, the level is won or the queue is stuck. No frames, no
// engine; the level solver explores a level through this.
//
// Whether a car can find its way out of the lot is not a rule of the queue: the caller
// says so (the game's path search, or any other judge) by tapping only cars that can.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/rules/Rules.h"

namespace rules {

enum class LevelStatus { Playing, Won, Lost };

enum class TapOutcome {
    ToTruck,  // boarded the truck at the loading stop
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
    // the exit.
    LevelModel(std::vector<TruckFill> trucks, std::vector<CarKind> cars, std::vector<int> spotNumbers,
               std::vector<int> comesOutAfter = {});

    TapOutcome Tap(int car);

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

    std::vector<TruckFill> trucks_;
    std::vector<Car> cars_;
    std::vector<SpotState> spots_;
    std::vector<int> spotOf_;  // per car: the spot it booked, or -1
    std::vector<int> waiting_;
    std::vector<int> backing_;
    int main_ = 0;
    int matched_ = 0;
    int points_ = 0;
    LevelStatus status_ = LevelStatus::Playing;
};

}  // namespace rules
