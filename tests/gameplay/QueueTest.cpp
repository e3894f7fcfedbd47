// The queue: which spot the next car gets, how spots record their cars, and the truck
// change with its timed steps and its two passes over the waiting cars.
#include <gtest/gtest.h>

#include "tests/gameplay/RulesScene.h"

namespace rules_test {
namespace queue_test {
namespace {

const glm::vec3 kLot[] = {{0.5f, 0.0f, -5.5f}, {-3.5f, 0.0f, -5.5f}, {4.5f, 0.0f, -5.5f}, {-7.5f, 0.0f, -5.5f}};

using QueueSpots = RulesScene;

// ---------------------------------------------------------------- spot selection

TEST_F(QueueSpots, EqualNumbersGoToTheEarlierSpotAndAFullRowKeepsTheLastOne) {
    Build({{CarColor::Red}});
    spots[0]->SpotNumber = 4;
    spots[1]->SpotNumber = 2;
    spots[2]->SpotNumber = 2;
    queue->MakeNextSpotFree();
    EXPECT_EQ(queue->AvalibleSpot, spots[1]->gameObject());
    EXPECT_EQ(queue->smallest, 2);

    for (QueueSpotChecker* s : spots) s->SpotState = CurrentState::Filled;
    queue->MakeNextSpotFree();
    EXPECT_TRUE(queue->AllAvailableSpots().empty());
    EXPECT_EQ(queue->smallest, INT_MAX);
    EXPECT_EQ(queue->AvalibleSpot, spots[1]->gameObject()) << "the spot handed out last stays named";
}

TEST_F(QueueSpots, SecondBookingOfARecordedSpotIsIgnored) {
    Build({{CarColor::Red}});
    Unit* first = ParkInSpot(CarColor::Blue, 0);
    Unit* second = AddCar(CarColor::Green, kLot[0]);
    spots[0]->MakeSpotFilled(second->gameObject());
    EXPECT_EQ(spots[0]->CarParkedName, first->gameObject()->name);
    ASSERT_EQ(queue->WaitingCars().size(), 1u);
    EXPECT_EQ(queue->WaitingCars()[0].get(), first->gameObject());
}

TEST_F(QueueSpots, FreeingKeepsListsInStepEvenWhenAlreadyFreeOrForAStranger) {
    Build({{CarColor::Red}});
    Unit* parked = ParkInSpot(CarColor::Blue, 0);
    Unit* stranger = AddCar(CarColor::Green, kLot[0]);

    // A stranger leaving frees the spot but takes no one off the list.
    spots[0]->MakeSpotAvailable(stranger->gameObject());
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_EQ(spots[0]->SpotState, CurrentState::Available);
    EXPECT_EQ(spots[0]->gameObject()->layer, eng::LayerMask::NameToLayer("Default"));

    // Listed already: state and layer stay as they are, the car still leaves the list.
    spots[0]->SpotState = CurrentState::Filled;
    spots[0]->gameObject()->layer = eng::LayerMask::NameToLayer("Unwalkable");
    spots[0]->MakeSpotAvailable(parked->gameObject());
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(spots[0]->SpotState, CurrentState::Filled);
    EXPECT_EQ(spots[0]->gameObject()->layer, eng::LayerMask::NameToLayer("Unwalkable"));
    EXPECT_FALSE(spots[0]->OneTime);
}

// The extra-spots ability opened while cars wait: the next car goes to the lowest free
// spot, a row spot while one is free, else the first extra spot. A full row that still
// holds a car for the truck is not lost, so this is the moment the player opens them.
struct ExtraCase {
    const char* name;
    int freeRowSpot;  // -1: the row is full
    const char* expectSpot;
};

class QueueExtraSpots : public RulesScene, public ::testing::WithParamInterface<ExtraCase> {};

TEST_P(QueueExtraSpots, NextCarGoesToTheLowestFreeSpot) {
    const ExtraCase& c = GetParam();
    Build({{CarColor::Red}, {CarColor::Blue}}, 12);
    for (int i = 0; i < 5; ++i)
        if (i != c.freeRowSpot) ParkInSpot(i == 0 ? CarColor::Red : CarColor::Green, i);
    eng::PlayerPrefs::SetInt(std::string(PrefKeys::TilesCount), 1);
    queue->MakeOtherQueueSpotAvailable();
    ASSERT_EQ(queue->TotalSpacesForCarWaiting, 8);
    Unit* car = AddCar(CarColor::Green, kLot[0]);
    Step();

    Tap(car);
    Run(2.0);

    EXPECT_TRUE(car->Ismoved) << "the tap is taken, not refused";
    ASSERT_TRUE(car->target);
    EXPECT_EQ(car->target->name, c.expectSpot);
    EXPECT_EQ(car->GetComponent<eng::Animation>()->current(), "CarParkedAni");
    EXPECT_EQ(car->transform().position(), car->target->transform.position() + glm::vec3(0, 0, 0.3f));
    EXPECT_FALSE(levelFailed->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Rules, QueueExtraSpots,
                         ::testing::Values(ExtraCase{"RowFull", -1, "ExtraSpot_1"}, ExtraCase{"RowSpotFree", 2, "Spot_3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the truck change

// Watches a truck change frame by frame and notes when each step shows.
class QueueChange : public RulesScene {
protected:
    double start = 0.0;

    // Fills truck 0 with its third car from the lot; returns once the change has begun.
    void FillFirstTruckFromLot() {
        Unit* third = AddCar(trucks[0]->BusColor, kLot[0]);
        Step();
        Book(trucks[0], 2);
        queue->MatchedChecked = 2;
        Tap(third);
        RunUntil([&] { return queue->isTruckMoving(); }, 5.0);
        ASSERT_TRUE(queue->isTruckMoving());
        ASSERT_EQ(queue->MatchedChecked, 0);
        start = Now();
    }
    double Since() const { return engine.time().time - start; }
    double WhenSent(Unit* car) {
        eng::Ref<eng::GameObject> ref(car->gameObject());
        return RunUntil([&] {
                   for (const auto& r : queue->WaitingCars())
                       if (r == ref) return false;
                   return true;
               }) -
               start;
    }
};

TEST_F(QueueChange, StepsFollowTheirTimesAndThreeFittingCarsFillTheNextTruck) {
    Build({{CarColor::Red}, {CarColor::Blue}, {CarColor::Green}, {CarColor::Yellow}});
    Unit* b1 = ParkInSpot(CarColor::Blue, 0);
    Unit* b2 = ParkInSpot(CarColor::Blue, 1);
    Unit* b3 = ParkInSpot(CarColor::Blue, 2);
    Unit* b4 = ParkInSpot(CarColor::Blue, 3);
    const float redX = trucks[0]->transform().position().x;
    FillFirstTruckFromLot();

    RunUntil([&] { return trucks[0]->transform().position().x != redX; }, 2.0);
    EXPECT_NEAR(Since(), 0.2, 0.035) << "every truck moves on at 0.2 s";
    EXPECT_FALSE(trucks[1]->Truck_Ani->enabled());

    RunUntil([&] { return queue->MainTruck == trucks[1]->gameObject(); }, 2.0);
    EXPECT_NEAR(Since(), 1.0, 0.035) << "the main stop sees the next truck once its latch is cleared";

    RunUntil([&] { return lane->PointsEarned == 1; }, 2.0);
    EXPECT_NEAR(Since(), 1.05, 0.035);

    RunUntil([&] { return !queue->BackingUpWaitingCars.empty(); }, 2.0);
    EXPECT_NEAR(Since(), 1.55, 0.035);
    EXPECT_EQ(queue->BackingUpWaitingCars.size(), 4u);

    EXPECT_NEAR(WhenSent(b1), 1.75, 0.035);
    EXPECT_NEAR(WhenSent(b2), 1.95, 0.05);
    EXPECT_NEAR(WhenSent(b3), 2.15, 0.07);
    EXPECT_EQ(queue->MatchedChecked, 3);

    // 0.4 s after the pass the full truck leaves: a new change begins.
    RunUntil([&] { return queue->MatchedChecked == 0; }, 3.0);
    EXPECT_NEAR(Since(), 1.75 + 4 * 0.2 + 0.4, 0.1) << "the fourth blue car costs its 0.2 s as well";
    EXPECT_TRUE(queue->isTruckMoving());
    RunUntil([&] { return lane->PointsEarned == 2; }, 3.0);
    EXPECT_EQ(ShownModels(trucks[1]), 3);
    EXPECT_EQ(trucks[1]->SmallCarCounter(), 3);

    ASSERT_TRUE(b4->gameObject());
    EXPECT_EQ(Waiting(), 1u) << "a fourth car of the colour stays in the queue";
    EXPECT_EQ(queue->WaitingCars()[0].get(), b4->gameObject());
}

TEST_F(QueueChange, TwoFittingCarsLeaveTheTruckWaitingForAThird) {
    Build({{CarColor::Red}, {CarColor::Blue}, {CarColor::Green}});
    Unit* b1 = ParkInSpot(CarColor::Blue, 0);
    Unit* other = ParkInSpot(CarColor::White, 1);
    Unit* b2 = ParkInSpot(CarColor::Blue, 2);
    FillFirstTruckFromLot();

    const double first = WhenSent(b1);
    const double second = WhenSent(b2);
    EXPECT_NEAR(second - first, 0.4, 0.035) << "the car between them costs its 0.2 s too";

    Run(3.0);
    EXPECT_EQ(queue->MatchedChecked, 2);
    EXPECT_EQ(trucks[1]->SmallCarCounter(), 2);
    EXPECT_EQ(ShownModels(trucks[1]), 2);
    EXPECT_EQ(queue->MainTruck, trucks[1]->gameObject()) << "the truck waits for a third car";
    EXPECT_EQ(lane->PointsEarned, 1);
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_EQ(queue->WaitingCars()[0].get(), other->gameObject());
    EXPECT_EQ(queue->AvalibleSpot, spots[0]->gameObject()) << "freed spots are handed out again";
}

TEST_F(QueueChange, VipTruckTakesOneVipCarAndTheOrdinaryOne) {
    Build({{CarColor::Red}, {CarColor::Blue, 1}, {CarColor::Green}});
    Unit* v1 = ParkInSpot(CarColor::Blue, 0, true);
    Unit* v2 = ParkInSpot(CarColor::Blue, 1, true);
    Unit* o = ParkInSpot(CarColor::Blue, 2);
    eng::Ref<Unit> rv1(v1), rv2(v2), ro(o);
    FillFirstTruckFromLot();

    Run(4.0);
    EXPECT_FALSE(rv1);
    EXPECT_FALSE(ro);
    ASSERT_TRUE(rv2) << "the VIP place is taken: the second VIP car stays";
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_EQ(trucks[1]->VipCarReceived(), 1);
    EXPECT_EQ(trucks[1]->NormalCarReceived(), 1);
    EXPECT_TRUE(trucks[1]->VipSmallCars[0]->activeSelf());
    EXPECT_TRUE(trucks[1]->AllSmallCars[1]->activeSelf());
}

TEST_F(QueueChange, EmptyQueueEndsTheChangeAfterCountingTheTruck) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    FillFirstTruckFromLot();
    Run(4.0);
    EXPECT_EQ(lane->PointsEarned, 1);
    EXPECT_TRUE(queue->BackingUpWaitingCars.empty());
    EXPECT_FALSE(queue->isTruckMoving());
    EXPECT_EQ(queue->MainTruck, trucks[1]->gameObject());
    EXPECT_FALSE(trucks[0]->gameObject()->activeSelf()) << "the filled truck is driven off the lane";
}

// When the second pass sends the truck's third car, the truck must still leave.
TEST_F(QueueChange, SecondPassThatFillsTheTruckStartsTheNextChange) {
    Build({{CarColor::Red}, {CarColor::Blue, 1}, {CarColor::Green}});
    ParkInSpot(CarColor::Blue, 0, true);
    ParkInSpot(CarColor::Blue, 1, true);
    ParkInSpot(CarColor::Blue, 2, true);
    Unit* o1 = AddCar(CarColor::Blue, kLot[1]);
    Unit* o2 = AddCar(CarColor::Blue, kLot[3]);
    Step();
    FillFirstTruckFromLot();

    // Tapped while the queue still holds three blue cars, the two ordinary blue cars go
    // to the queue after the first pass has taken its list.
    RunUntil([&] { return !queue->BackingUpWaitingCars.empty(); }, 3.0);
    Step();
    Tap(o1);
    Run(0.05);
    Tap(o2);
    EXPECT_EQ(o1->Debuging, "Not Matched but greater than 3");
    EXPECT_EQ(o2->Debuging, "Not Matched but greater than 3");

    RunUntil([&] { return queue->MatchedChecked == 3; }, 5.0);
    ASSERT_EQ(queue->MatchedChecked, 3) << "the second pass sends both ordinary cars";
    const double filled = Now();
    RunUntil([&] { return queue->MatchedChecked == 0 && queue->isTruckMoving(); }, 2.0);
    EXPECT_NEAR(Now() - filled, 0.2 + 0.4, 0.05) << "its own 0.2 s, then the time to climb aboard";
    RunUntil([&] { return lane->PointsEarned == 2; }, 3.0);
    EXPECT_EQ(lane->PointsEarned, 2);
    RunUntil([&] { return queue->MainTruck == trucks[2]->gameObject(); }, 1.0);
    EXPECT_EQ(queue->MainTruck, trucks[2]->gameObject());
}

}  // namespace
}  // namespace queue_test

}  // namespace rules_test
