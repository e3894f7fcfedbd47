// Trucks, stops and the win: the small cars a truck shows, a truck at the end of the
// lane, the level count after the last truck, and the wrong-move effect's lock.
#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/Analytics.h"
#include "tests/gameplay/RulesScene.h"

namespace rules_test {
namespace truck_test {
namespace {

// Runs trucks through the built scene, from loading and rolling along the stops to the win, and
// ends with the lock on the wrong-move effects. Tests call Build first, which settles the lane
// with truck 0 at the main stop, then call one method or tap cars and step frames until the result
// shows. Times are game time, and the 0.035 s tolerance is just over two frames of 1/60 s.
const glm::vec3 kLot[] = {{0.5f, 0.0f, -5.5f}, {-3.5f, 0.0f, -5.5f}, {4.5f, 0.0f, -5.5f}};

using Trucks = RulesScene;

// ---------------------------------------------------------------- small cars on the truck

struct LoadCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    bool vipTruck;
    bool thirdIsVip;
    // True only when truck and car are both VIP; otherwise the third place shows the ordinary
    // model.
    bool expectVipModelInSlot3;
};

class TruckLoad : public RulesScene, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TruckLoad, ThirdCarShowsItsModelAndAFourthShowsNothing) {
    const LoadCase& c = GetParam();
    // A value of 1 gives one VIP place and 3 - 1 = 2 ordinary ones, which the three calls below
    // fill exactly; -1 adds no VIP script at all.
    Build({{CarColor::Red, c.vipTruck ? 1 : -1}});
    MainTruck* truck = trucks[0];
    Unit* ordinary = AddCar(CarColor::Red, kLot[0]);
    Unit* third = AddCar(CarColor::Red, kLot[1], c.thirdIsVip);
    Step();

    // The same car may be passed twice, because places are counted by call and not by car.
    truck->SmallCarOn(ordinary->gameObject());
    truck->SmallCarOn(ordinary->gameObject());
    truck->SmallCarOn(third->gameObject());
    EXPECT_EQ(truck->VipSmallCars[2]->activeSelf(), c.expectVipModelInSlot3);
    EXPECT_EQ(truck->AllSmallCars[2]->activeSelf(), !c.expectVipModelInSlot3);
    // The effect goes to the ordinary model's X even when the VIP model is the one shown. That
    // model sits at local X -1 + 2 = 1, while the VIP models stay at 0, so the two cannot be
    // confused.
    EXPECT_EQ(truck->CarComeParti->transform().position().x, truck->AllSmallCars[2]->transform.position().x);
    EXPECT_EQ(truck->smallCarOn, 4);

    // The serial rises with each play, so an equal value proves that no effect was started, even a
    // short one.
    const std::uint64_t played = truck->CarComeParti->playSerial();
    truck->SmallCarOn(third->gameObject());
    EXPECT_EQ(truck->CarComeParti->playSerial(), played) << "a fourth car plays no effect";
    EXPECT_EQ(ShownModels(truck), 3);
}

INSTANTIATE_TEST_SUITE_P(Rules, TruckLoad,
                         ::testing::Values(LoadCase{"VipTruckVipCar", true, true, true},
                                           LoadCase{"VipTruckOrdinaryCar", true, false, false},
                                           LoadCase{"OrdinaryTruckVipCar", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the lane

TEST_F(Trucks, TruckAtTheEndOfTheLaneStaysThere) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    MainTruck* truck = trucks[1];
    BusStop::CheckRayCastFullBus = true;  // the exit stop has had its truck: it sends no other off
    // Only X changes, which keeps the truck on the lane's height and depth. CurrentStop has to
    // move with it, or the call below would start from the wrong stop.
    truck->transform().setLocalPosition({kStopX[0], truck->transform().localPosition().y, truck->transform().localPosition().z});
    truck->CurrentStop = stops[0];
    truck->CheckingNextStop();
    EXPECT_EQ(truck->UpComingStop, stops[0]);
    EXPECT_EQ(truck->CurrentStop, stops[0]);
    Run(0.9);
    EXPECT_EQ(truck->transform().position().x, kStopX[0]);
    EXPECT_EQ(truck->UpComingStop, stops[0]) << "its arrival finds nothing before the lane's end";
}

TEST_F(Trucks, EveryTruckRollsOneStopAndTheMainTruckArrivalRunsACheck) {
    Build({{CarColor::Red}, {CarColor::Blue}, {CarColor::Green}});
    EXPECT_EQ(trucks[0]->transform().position().x, kStopX[1]);
    EXPECT_EQ(trucks[1]->transform().position().x, kStopX[2]);
    EXPECT_EQ(trucks[2]->transform().position().x, kStopX[3]);
    // Arrival has already named the following stop: truck 0 stands at entry 1, so entry 0 comes
    // next.
    EXPECT_EQ(trucks[0]->UpComingStop, stops[0]);
    EXPECT_TRUE(trucks[0]->Truck_Ani->enabled()) << "back on after the arrival tilt";
    EXPECT_EQ(SoundsPlayed(4), 3) << "one arrival sound per truck";
}

// ---------------------------------------------------------------- the win

struct WinCase {
    int storedLevel;
    int expectLevel;
    bool expectLoopUnlocked;
};

class TruckWin : public RulesScene, public ::testing::WithParamInterface<WinCase> {};

TEST_P(TruckWin, LastTruckWinsAndAdvancesTheLevel) {
    eng::PlayerPrefs::SetInt(std::string(PrefKeys::TotalLevelPlayer), GetParam().storedLevel);
    eng::PlayerPrefs::SetString(std::string(PrefKeys::LevelTesting), std::string(PrefKeys::kLocked));
    Build({{CarColor::Red}});
    // Starts the change directly, with no cars loaded; with a single truck in the lane, the one
    // counted is also the last.
    queue->MoveQueueCar();
    const double start = Now();

    RunUntil([&] { return lane->PointsEarned == 1; }, 3.0);
    EXPECT_NEAR(Now() - start, 1.05, 0.035);
    EXPECT_TRUE(engine.log().Contains("Win"));
    EXPECT_TRUE(loader->CheckForPopUp());
    EXPECT_EQ(eng::PlayerPrefs::GetInt(std::string(PrefKeys::TotalLevelPlayer)), GetParam().expectLevel);
    EXPECT_EQ(eng::PlayerPrefs::GetString(std::string(PrefKeys::LevelTesting)) == PrefKeys::kUnlocked,
              GetParam().expectLoopUnlocked);
    EXPECT_TRUE(confetti->winConfetti->isPlaying());
    EXPECT_EQ(SoundsPlayed(3), 1);
    EXPECT_TRUE(levelComplete->activeSelf());
    // The event carries the level number after the advance: a stored 63 reports Level_Complete_9,
    // not 64.
    const auto names = sdk::Analytics::EventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Level_Complete_" + std::to_string(GetParam().expectLevel)),
              names.end());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);

    const double won = Now();
    // The wait is limited by a number of frames, not by game time, so it ends even when the time
    // scale reaches 0.
    RunUntil([&] { return eng::Time::timeScale() == 0.0f; }, 3.0);
    EXPECT_NEAR(Now() - won, 1.5, 0.035);
    EXPECT_TRUE(engine.log().Contains("Pausing Game"));
}

// The last two cases sit on either side of the wrap: 62 still goes up by one to 63, while 63 goes
// back to 9 and unlocks the loop.
INSTANTIATE_TEST_SUITE_P(Rules, TruckWin,
                         ::testing::Values(WinCase{0, 1, false}, WinCase{62, 63, false}, WinCase{63, 9, true}));

TEST_F(Trucks, FourTruckLevelIsWonInTheChangeAfterTheFourthTruck) {
    Build({{CarColor::Red}, {CarColor::Blue}, {CarColor::Green}, {CarColor::Yellow}});
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(queue->MainTruck, trucks[static_cast<std::size_t>(k)]->gameObject());
        for (int i = 0; i < 3; ++i) {
            Unit* car = AddCar(trucks[static_cast<std::size_t>(k)]->BusColor, kLot[i]);
            // Lets the new car's own start run before the tap reaches it.
            Step();
            Tap(car);
        }
        RunUntil([&] { return queue->isTruckMoving(); }, 5.0);
        // The fourth round stops as soon as its change begins. There is no fifth truck to wait
        // for, and the start time taken after the loop must be the beginning of that change.
        if (k < 3) {
            // Both conditions are needed, since the next truck becomes the main one while the
            // change is still running.
            RunUntil([&] { return !queue->isTruckMoving() && queue->MainTruck == trucks[static_cast<std::size_t>(k + 1)]->gameObject(); }, 5.0);
            Run(1.0);
            EXPECT_FALSE(levelComplete->activeSelf());
        }
    }
    const double start = Now();
    RunUntil([&] { return levelComplete->activeSelf(); }, 3.0);
    EXPECT_NEAR(Now() - start, 1.05, 0.035);
    EXPECT_EQ(lane->PointsEarned, 4);
    const double won = Now();
    RunUntil([&] { return eng::Time::timeScale() == 0.0f; }, 3.0);
    EXPECT_NEAR(Now() - won, 1.5, 0.035);
}

// ---------------------------------------------------------------- the wrong-move effect

TEST_F(Trucks, WrongMoveEffectIsLockedForOneSecond) {
    Build({{CarColor::Red}});
    // The effect is picked at random, so the serials of all five are added up to count plays
    // whichever one was chosen.
    auto serials = [&] {
        std::uint64_t n = 0;
        for (auto* p : wrong->AllParti) n += p->playSerial();
        return n;
    };
    wrong->RandomParti();
    EXPECT_EQ(serials(), 1u);
    EXPECT_TRUE(wrong->PartiPlayWait);
    Run(0.5);
    wrong->RandomParti();
    EXPECT_EQ(serials(), 1u) << "a request while locked is dropped";
    wrong->StopParti();
    EXPECT_TRUE(wrong->PartiPlayWait) << "stopping the effects does not lift the lock";
    for (auto* p : wrong->AllParti) EXPECT_FALSE(p->isPlaying());
    // This makes 0.5 + 0.7 = 1.2 s since the first effect. Had the dropped request at 0.5 s
    // restarted the lock, it would last until 1.5 s and the key press below would be refused.
    Run(0.7);
    engine.QueueKey('m');
    Step();
    EXPECT_EQ(serials(), 2u) << "the desk shortcut plays one once the lock is over";
    EXPECT_GE(wrong->RandomNumber, 0);
    EXPECT_LT(wrong->RandomNumber, 5);
}

}  // namespace
}  // namespace truck_test

}  // namespace rules_test
