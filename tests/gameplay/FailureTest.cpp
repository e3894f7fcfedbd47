// The queue-full failure: when the row is full and no waiting car fits, the level-failed
// panel comes up and the game pauses — unless the queue is only full by count, a car
// still fits, the truck is busy, or the player has just paid to keep playing.
#include <gtest/gtest.h>

#include "tests/gameplay/RulesScene.h"

namespace rules_test {
namespace failure_test {
namespace {

const glm::vec3 kLot[] = {{0.5f, 0.0f, -5.5f}, {-3.5f, 0.0f, -5.5f}, {5.5f, 0.0f, 7.5f}, {0.5f, 0.0f, 2.5f}};

class QueueFull : public RulesScene {
protected:
    // The panel object being active is the sign of a lost level, and the tests use it both to stop
    // a run and to judge it.
    bool Failed() const { return levelFailed->activeSelf(); }
};

// Plays the whole path: four cars are put in place, and the fifth drives in from the lot after a
// tap.
TEST_F(QueueFull, PanelComesUpSevenTenthsAfterTheFifthCarParks) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    for (int i = 0; i < 4; ++i) ParkInSpot(CarColor::Green, i);
    Unit* fifth = AddCar(CarColor::White, kLot[3]);
    Step();
    // The serial is read before the tap, so a later change marks the moment the fifth car's
    // parking effect plays. The 0.7 s is counted from there and not from the tap, which leaves the
    // driving time out.
    const std::uint64_t parked = queue->ParkedParti->playSerial();
    Tap(fifth);
    const double restedAt = RunUntil([&] { return queue->ParkedParti->playSerial() != parked; }, 3.0);

    RunUntil([&] { return Failed(); }, 2.0);
    EXPECT_NEAR(Now() - restedAt, 0.7, 0.035);
    EXPECT_TRUE(engine.log().Contains("GameOver"));
    EXPECT_TRUE(loader->CheckForPopUp());
    EXPECT_TRUE(keepPlaying->activeSelf());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_EQ(SoundsPlayed(2), 1);
}

// Five spots full at rest, judged 0.7 s after a car comes to rest.
struct RestCase {
    const char* name;
    int vipPlaces;  // main truck: -1 ordinary
    // Both received counts are used only when vipPlaces makes the first truck a VIP truck; for an
    // ordinary truck they are ignored.
    int vipReceived;
    int normalReceived;
    // A car's position in this list is also the number of the spot it is parked in.
    std::vector<std::pair<CarColor, bool>> queue;  // colour, VIP car
    // Destroys the third car once all are parked, so such a case needs at least three cars.
    bool destroyOne;
    bool expectLost;
};

class QueueFullAtRest : public QueueFull, public ::testing::WithParamInterface<RestCase> {};

// Parks the cars directly and starts the check by hand, so that the decision is tested without any
// driving. The panel, the popup mark and the pause must all agree with the expected result.
TEST_P(QueueFullAtRest, Decides) {
    const RestCase& c = GetParam();
    Build({{CarColor::Red, c.vipPlaces}, {CarColor::Blue}});
    if (trucks[0]->gameObject()->GetComponent<VipTruckScript>()) {
        rules::TruckFill fill = trucks[0]->Fill();
        fill.vipReceived = c.vipReceived;
        fill.normalReceived = c.normalReceived;
        // The booked count is kept equal to the cars received: one VIP and no ordinary car make 1.
        fill.booked = c.vipReceived + c.normalReceived;
        trucks[0]->SetFill(fill);
    }
    std::vector<Unit*> cars;
    for (std::size_t i = 0; i < c.queue.size(); ++i)
        cars.push_back(ParkInSpot(c.queue[i].first, static_cast<int>(i), c.queue[i].second));
    if (c.destroyOne) eng::Destroy(cars[2]->gameObject());

    // Starts the waiting check on one spot; the one-second run after it outlasts the 0.7 s before
    // the decision.
    spots[0]->Delay();
    Run(1.0);

    EXPECT_EQ(Failed(), c.expectLost);
    EXPECT_EQ(loader->CheckForPopUp(), c.expectLost);
    EXPECT_EQ(eng::Time::timeScale() == 0.0f, c.expectLost);
}

using G = std::pair<CarColor, bool>;
const G kGreen{CarColor::Green, false}, kRed{CarColor::Red, false}, kRedVip{CarColor::Red, true};

// The first truck is red, so five green cars lose, while a single red one in the third spot
// prevents it. Four cars leave a spot free. In FullOnlyByCount five green cars are parked and the
// third is destroyed, leaving four real ones, so the level goes on.
INSTANTIATE_TEST_SUITE_P(
    Rules, QueueFullAtRest,
    ::testing::Values(RestCase{"NoneFits", -1, 0, 0, {kGreen, kGreen, kGreen, kGreen, kGreen}, false, true},
                      RestCase{"OneOfTruckColour", -1, 0, 0, {kGreen, kGreen, kRed, kGreen, kGreen}, false, false},
                      RestCase{"FourWaiting", -1, 0, 0, {kGreen, kGreen, kGreen, kGreen}, false, false},
                      RestCase{"FullOnlyByCount", -1, 0, 0, {kGreen, kGreen, kGreen, kGreen, kGreen}, true, false},
                      // Its VIP place is taken: a VIP truck counts as full even with ordinary room.
                      RestCase{"VipTruckVipPlacesFullOrdinaryCar", 1, 1, 0, {kGreen, kRed, kGreen, kGreen, kGreen}, false, true},
                      RestCase{"VipTruckWithRoomVipCar", 1, 0, 0, {kGreen, kRedVip, kGreen, kGreen, kGreen}, false, false},
                      RestCase{"VipCarOnOrdinaryTruckOfColour", -1, 0, 0, {kGreen, kRedVip, kGreen, kGreen, kGreen}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Five row spots and three extra ones make the eight spaces. With the extra ones already open and
// filled as well, the panel still comes up but no longer offers to keep playing.
TEST_F(QueueFull, EightSpacesOpenHidesKeepPlaying) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    queue->MakeOtherQueueSpotAvailable2();
    Step();
    EXPECT_EQ(queue->TotalSpacesForCarWaiting, 8);
    EXPECT_EQ(queue->AvalibleSpot, spots[0]->gameObject()) << "row spots come first while free";
    for (int i = 0; i < 5; ++i) ParkInSpot(CarColor::Green, i);
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* s = queue->ExtraQueueSpotForAbility[static_cast<std::size_t>(i)];
        Unit* u = AddCar(CarColor::Green, s->transform.position());
        // The extra spots are filled by hand here: the car is made at the spot's position, taken
        // off the level's list and marked as moved, and the spot is set to Filled before it is
        // given the car.
        level->RemoveCar(u->gameObject()->name);
        Step();
        u->Ismoved = true;
        u->gameObject()->layer = 0;
        s->GetComponent<QueueSpotChecker>()->SpotState = CurrentState::Filled;
        s->GetComponent<QueueSpotChecker>()->MakeSpotFilled(u->gameObject());
    }
    spots[0]->Delay();
    Run(1.0);
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(keepPlaying->activeSelf());
}

// The row is as full as in a lost game and the check still runs, but the kept-playing flag changes
// its outcome: the popup is marked, while the panel stays hidden, time keeps running and the
// failure sound is not played.
TEST_F(QueueFull, JustPaidToKeepPlayingOnlyMarksThePopup) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    RunningLevel::Get().SetKeptPlaying(true);
    for (int i = 0; i < 5; ++i) ParkInSpot(CarColor::Green, i);
    spots[0]->Delay();
    Run(1.0);
    EXPECT_TRUE(loader->CheckForPopUp());
    EXPECT_FALSE(Failed());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_EQ(SoundsPlayed(2), 0);
}

// No step is run between opening the spots and looking, so the choice must be made within the call
// itself. With the row full, the first extra spot is picked, where the test with eight spaces gets
// a row spot from the same call.
TEST_F(QueueFull, KeepPlayingOpensTheFirstExtraSpotAtOnce) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    for (int i = 0; i < 5; ++i) ParkInSpot(CarColor::Green, i);
    queue->MakeOtherQueueSpotAvailable2();
    EXPECT_EQ(queue->AvalibleSpot, queue->ExtraQueueSpotForAbility[0]);
    EXPECT_FALSE(queue->ExtraTilesBtn);  // none in this scene: nothing to switch
    EXPECT_EQ(SoundsPlayed(0), 1);
}

// The check a car starts when it comes to rest while a truck change is under way: it
// also counts the truck at the upcoming stop.
struct ChangeCase {
    const char* name;
    CarColor fourthWaiting;
    bool fourthVip;
    bool changeOverInTime;  // isTruckMoving cleared before the check decides
    bool expectLost;
};

class QueueFullDuringChange : public QueueFull, public ::testing::WithParamInterface<ChangeCase> {};

// Red stands at the stop and Blue comes next. The white and yellow cars fit neither, so the fourth
// car alone decides whether anything fits.
TEST_P(QueueFullDuringChange, Decides) {
    const ChangeCase& c = GetParam();
    Build({{CarColor::Red}, {CarColor::Blue}});
    ParkInSpot(CarColor::White, 0);
    ParkInSpot(CarColor::White, 1);
    ParkInSpot(CarColor::White, 2);
    ParkInSpot(c.fourthWaiting, 3, c.fourthVip);
    ParkInSpot(CarColor::Yellow, 4);
    queue->BackingUpWaitingCars = queue->WaitingCars();
    queue->SetTrucksMoving(true);
    // The trucks are flagged as moving before the check starts, because that state is what sends
    // it down the longer path.
    spots[4]->Delay();
    const double start = Now();
    // The flag is cleared at 0.3 s, after the first 0.2 s of the check but well before its
    // decision.
    Run(0.3);
    if (c.changeOverInTime) queue->SetTrucksMoving(false);

    // The limit is longer than the 1.8 s a loss takes. Where no loss is expected, the run uses up
    // all 3 s, so a late panel would be noticed too.
    RunUntil([&] { return Failed(); }, 3.0);
    EXPECT_EQ(Failed(), c.expectLost);
    if (c.expectLost) {
        // The three waits add up to 1.8 s, counted from the call to Delay and not from the moment
        // the trucks stop moving.
        EXPECT_NEAR(Now() - start, 0.2 + 1.1 + 0.5, 0.035);
    }
}

// The last two cases park the same cars and differ only in the flag: cleared in time, the level is
// lost; still set when the check decides, nothing happens.
INSTANTIATE_TEST_SUITE_P(Rules, QueueFullDuringChange,
                         ::testing::Values(ChangeCase{"OneFitsTheUpcomingTruck", CarColor::Blue, false, true, false},
                                           ChangeCase{"VipCarFitsTheUpcomingTruck", CarColor::Blue, true, true, false},
                                           ChangeCase{"NoneFits", CarColor::White, false, true, true},
                                           ChangeCase{"TruckStillBusyDropsIt", CarColor::White, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace failure_test

}  // namespace rules_test
