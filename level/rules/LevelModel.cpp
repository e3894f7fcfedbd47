#include "level/rules/LevelModel.h"

#include <algorithm>

namespace rules {

LevelModel::LevelModel(std::vector<TruckFill> trucks, std::vector<CarKind> cars, std::vector<int> spotNumbers,
                       std::vector<int> comesOutAfter, std::vector<int> extraSpotNumbers)
    : trucks_(std::move(trucks)), extraNumbers_(std::move(extraSpotNumbers)) {
    cars_.reserve(cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const int after = i < comesOutAfter.size() ? comesOutAfter[i] : -1;
        const bool waits = after >= 0 && after < static_cast<int>(cars.size()) && after != static_cast<int>(i);
        cars_.push_back(Car{cars[i], !waits, false, waits ? after : -1});
    }
    spotOf_.assign(cars_.size(), -1);
    for (int n : spotNumbers) spots_.push_back(SpotState{n, false});
    rowSpots_ = static_cast<int>(spots_.size());
    if (trucks_.empty()) status_ = LevelStatus::Won;
}

const TruckFill* LevelModel::mainTruck() const {
    return main_ < static_cast<int>(trucks_.size()) ? &trucks_[static_cast<std::size_t>(main_)] : nullptr;
}

TruckFill* LevelModel::Main() { return const_cast<TruckFill*>(mainTruck()); }

std::vector<int> LevelModel::CarsInLot() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < cars_.size(); ++i)
        if (cars_[i].inLot) out.push_back(static_cast<int>(i));
    return out;
}

int LevelModel::SameColourWaiting(CarColor c) const {
    int n = 0;
    for (int w : waiting_) n += cars_[static_cast<std::size_t>(w)].kind.color == c;
    return n;
}

std::vector<std::optional<CarKind>> LevelModel::WaitingKinds(const std::vector<int>& list) const {
    std::vector<std::optional<CarKind>> out;
    out.reserve(list.size());
    for (int w : list) {
        const Car& c = cars_[static_cast<std::size_t>(w)];
        if (c.gone) out.emplace_back(std::nullopt);
        else out.emplace_back(c.kind);
    }
    return out;
}

bool LevelModel::ParkedStuck() const {
    const bool full = static_cast<int>(waiting_.size()) >= queueCapacity();
    if (!full) return false;
    const auto kinds = WaitingKinds(waiting_);
    return QueueStuck(true, false, mainTruck(), NoWaitingCarFits(mainTruck(), kinds));
}

TapOutcome LevelModel::Tap(int car) {
    if (status_ != LevelStatus::Playing || car < 0 || car >= static_cast<int>(cars_.size())) return TapOutcome::Refused;
    Car& c = cars_[static_cast<std::size_t>(car)];
    TruckFill* truck = Main();
    if (!c.inLot || !truck) return TapOutcome::Refused;

    const TapDecision d = DecideTap(*truck, c.kind, SameColourWaiting(c.kind.color));
    if (d.toTruck) {
        BoardFromLot(*truck, c.kind);
        c.inLot = false;
        c.gone = true;
        LeaveLot(car);
        Delivered();
        return TapOutcome::ToTruck;
    }
    // With every spot taken the game has nowhere to send the car: it stays in the lot.
    const int spot = NextSpot();
    if (spot < 0) return TapOutcome::Refused;
    pinned_ = -1;
    spots_[static_cast<std::size_t>(spot)].filled = true;
    spotOf_[static_cast<std::size_t>(car)] = spot;
    waiting_.push_back(car);
    c.inLot = false;
    LeaveLot(car);
    if (ParkedStuck()) status_ = LevelStatus::Lost;
    return TapOutcome::ToQueue;
}

void LevelModel::Delivered() {
    if (DeliveredFillsTruck(matched_)) TruckChange();
}

bool LevelModel::OpenExtraSpots() {
    if (status_ != LevelStatus::Playing || extraOpen_ || extraNumbers_.empty()) return false;
    // The spot the game names for the next car: the lowest free one of the row, or, with
    // the row full, a taken one.
    const int named = NextSpot();
    for (int n : extraNumbers_) spots_.push_back(SpotState{n, false});
    extraOpen_ = true;
    const int next = SpotAfterOpening(spots_, named);
    pinned_ = next == NextFreeSpot(spots_) ? -1 : next;
    return true;
}

bool LevelModel::CanLift(int car) const {
    if (status_ != LevelStatus::Playing || car < 0 || car >= static_cast<int>(cars_.size())) return false;
    const TruckFill* truck = mainTruck();
    const Car& c = cars_[static_cast<std::size_t>(car)];
    return truck && c.inLot && HelicopterCanLift(*truck, c.kind);
}

TapOutcome LevelModel::Lift(int car) {
    if (!CanLift(car)) return TapOutcome::Refused;
    Car& c = cars_[static_cast<std::size_t>(car)];
    TruckFill& truck = *Main();
    // At the pick: the place of its kind. The car is out of the lot at once, and out of
    // the booth's way once the helicopter has it up.
    LiftAboard(truck, c.kind);
    c.inLot = false;
    c.gone = true;
    LeaveLot(car);
    // On arrival, against the same truck: nothing else moves while the helicopter flies.
    BookPlace(truck);
    Delivered();
    return TapOutcome::ToTruck;
}

void LevelModel::LeaveLot(int car) {
    for (Car& next : cars_)
        if (next.after == car && !next.inLot && !next.gone) {
            next.inLot = true;
            next.after = -1;
        }
}

void LevelModel::Release(int car) {
    int& spot = spotOf_[static_cast<std::size_t>(car)];
    if (spot >= 0) spots_[static_cast<std::size_t>(spot)].filled = false;
    spot = -1;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), car), waiting_.end());
    cars_[static_cast<std::size_t>(car)].gone = true;
}

void LevelModel::TruckChange() {
    for (;;) {
        // The truck leaving counts the waiting cars it still has places for, then scores.
        std::vector<CarKind> kinds;
        for (int w : waiting_) kinds.push_back(cars_[static_cast<std::size_t>(w)].kind);
        CountWaitingAboard(trucks_[static_cast<std::size_t>(main_)], kinds);
        if (TruckLeftWins(points_, totalPoints())) {
            status_ = LevelStatus::Won;
            return;
        }
        ++main_;

        // The queue-full check the arriving trucks start, judged before the first pass.
        const bool full = static_cast<int>(waiting_.size()) >= queueCapacity();
        bool nothingFits = false;
        if (full) nothingFits = NoWaitingCarFits(mainTruck(), WaitingKinds(waiting_));

        if (waiting_.empty()) return;
        for (int w : waiting_)
            if (std::find(backing_.begin(), backing_.end(), w) == backing_.end()) backing_.push_back(w);
        Pass(backing_, full ? &nothingFits : nullptr);
        if (status_ != LevelStatus::Playing) return;
        backing_ = waiting_;
        if (QueueFilledTruck(matched_)) continue;

        Pass(backing_, nullptr);
        if (status_ != LevelStatus::Playing) return;
        if (QueueFilledTruck(matched_)) continue;
        return;
    }
}

void LevelModel::Pass(const std::vector<int>& backing, const bool* nothingFits) {
    // The arrival's check decides while the pass runs: after its first two entries (each
    // takes its 0.2 s), or at its end when it has fewer.
    auto decide = [&] {
        if (nothingFits && QueueStuck(true, false, mainTruck(), *nothingFits)) status_ = LevelStatus::Lost;
    };
    int sent = 0;
    int timed = 0;
    const std::vector<int> entries = backing;  // the pass walks the list as it stood
    for (int w : entries) {
        Car& c = cars_[static_cast<std::size_t>(w)];
        if (c.gone) continue;  // left the scene: skipped without a wait
        pinned_ = -1;          // the entry ends with the next spot picked from all
        if (TruckFill* truck = Main(); truck && PassSends(*truck, c.kind, sent)) {
            sent += 1;
            TakeFromQueue(*truck, matched_);
            if (CountDelivery(matched_)) Release(w);
        }
        if (++timed == 2) {
            decide();
            if (status_ != LevelStatus::Playing) return;
            nothingFits = nullptr;
        }
    }
    decide();
}

std::string LevelModel::Key() const {
    std::string k;
    k.reserve(16 + cars_.size() + spots_.size() + 2 * (waiting_.size() + backing_.size()));
    k += static_cast<char>(main_);
    k += static_cast<char>(matched_);
    k += static_cast<char>(points_);
    k += static_cast<char>(status_);
    k += static_cast<char>(extraOpen_ | ((pinned_ + 1) << 1));
    if (const TruckFill* t = mainTruck()) {
        k += static_cast<char>(t->booked);
        k += static_cast<char>(t->vipReceived);
        k += static_cast<char>(t->normalReceived);
    }
    for (const Car& c : cars_) k += static_cast<char>(c.inLot | (c.gone << 1));
    for (const SpotState& s : spots_) k += static_cast<char>(s.filled);
    k += '|';
    for (int w : waiting_) k += static_cast<char>(w);
    k += '|';
    for (int w : backing_) k += static_cast<char>(w);
    return k;
}

}  // namespace rules
