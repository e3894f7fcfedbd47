// The car: which target a tap chooses, which taps are ignored, and how a drive ends —
// on the truck, on a queue spot, or with the wrong-move feedback when no way out exists.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Tween.h"
#include "gameplay/ChopperScript.h"
#include "gameplay/TutorialController.h"
#include "sdk/Haptics.h"
#include "tests/gameplay/RulesScene.h"

namespace rules_test {
namespace unit_test {
namespace {

// Lot places on node centres, away from the row and the lane.
const glm::vec3 kLotA{0.5f, 0.0f, -5.5f};
// Four units from kLotA along x on the same z, so cars on both places stand on separate nodes with
// free ones between them.
const glm::vec3 kLotB{-3.5f, 0.0f, -5.5f};
// The node the drive to the truck at the main stop ends on.
const glm::vec3 kTruckEndNode{5.5f, 0.0f, 9.5f};

using UnitTap = RulesScene;

// ---------------------------------------------------------------- the decision table

struct DecisionCase {
    const char* name;
    CarColor truckColour;
    int vipPlaces;      // -1: ordinary truck
    int counter;        // SmallCarCounter of the truck
    int vipReceived;
    int normalReceived;
    CarColor carColour;
    bool vipCar;
    int waitingSameColour;
    const char* expectText;  // nullptr: the previous text stays
    bool expectTruck;
};

// Neighbouring rows sit on both sides of a limit. Two booked, or two waiting of the colour, still
// goes aboard; three of either queues. On a truck with one VIP place, the second ordinary car
// boards (normalReceived 1) and the third queues (normalReceived 2), which is also the row where
// the status text is left alone.
const DecisionCase kDecisions[] = {
    {"TwoOnTruckGoesAboard", CarColor::Red, -1, 2, 0, 0, CarColor::Red, false, 0, "Matched", true},
    {"ThreeOnTruckQueues", CarColor::Red, -1, 3, 0, 0, CarColor::Red, false, 0, "Not Matched but greater than 3", false},
    {"ThreeWaitingOfColourQueues", CarColor::Red, -1, 0, 0, 0, CarColor::Red, false, 3, "Not Matched but greater than 3", false},
    {"TwoWaitingOfColourGoesAboard", CarColor::Red, -1, 0, 0, 0, CarColor::Red, false, 2, "Matched", true},
    {"OtherColourQueues", CarColor::Red, -1, 0, 0, 0, CarColor::Blue, false, 0, "Not Matched but Less than 3", false},
    {"VipCarVipPlaceLeft", CarColor::Red, 1, 0, 0, 0, CarColor::Red, true, 0, "VipMatched", true},
    {"VipCarVipPlacesFull", CarColor::Red, 1, 1, 1, 0, CarColor::Red, true, 0, "Not Vip Matched but Less than 3", false},
    {"VipCarOtherColourVipTruck", CarColor::Red, 1, 0, 0, 0, CarColor::Blue, true, 0, "Not Vip Matched but Less than 3", false},
    {"OrdinaryCarVipTruckPlaceLeft", CarColor::Red, 1, 0, 0, 1, CarColor::Red, false, 0, "Matched", true},
    {"OrdinaryCarVipTruckPlacesFull", CarColor::Red, 1, 2, 0, 2, CarColor::Red, false, 0, nullptr, false},
    // A truck without VIP places takes a VIP car of its colour like any other.
    {"VipCarOrdinaryTruckOfColour", CarColor::Red, -1, 1, 0, 0, CarColor::Red, true, 0, "Matched", true},
    {"VipCarOrdinaryTruckOtherColour", CarColor::Red, -1, 0, 0, 0, CarColor::Blue, true, 0, "Not Vip Matched but Less than 3", false},
};

class UnitDecision : public RulesScene, public ::testing::WithParamInterface<DecisionCase> {};

// Truck fill and queue are set by hand before the tap, so each row reaches its branch without
// playing up to it. The checks look at the decision alone, before a path answer can book anything
// or undo the tap.
TEST_P(UnitDecision, ChoosesTargetAndStatus) {
    const DecisionCase& c = GetParam();
    Build({{c.truckColour, c.vipPlaces}, {CarColor::Green}});
    MainTruck* truck = trucks[0];
    // The fill is read, changed and written back, so fields the case does not name, such as vip,
    // keep what Build gave them.
    rules::TruckFill fill = truck->Fill();
    fill.booked = c.counter;
    fill.vipReceived = c.vipReceived;
    fill.normalReceived = c.normalReceived;
    truck->SetFill(fill);
    // Spots fill from index 0 upwards, with cars of the tapped car's own colour, since the limit
    // on waiting cars counts that colour.
    for (int i = 0; i < c.waitingSameColour; ++i) ParkInSpot(c.carColour, i);
    Unit* car = AddCar(c.carColour, kLotA, c.vipCar);
    Step();
    // Differs from every expected text, so a decision that writes nothing can be told from one
    // that writes.
    car->Debuging = "previous";

    Tap(car);

    EXPECT_EQ(car->Debuging, c.expectText ? c.expectText : "previous");
    EXPECT_EQ(car->isMatched, c.expectTruck);
    EXPECT_TRUE(car->Ismoved);
    EXPECT_EQ(car->gameObject()->layer, eng::LayerMask::NameToLayer("Default"));
    // Holds for truck-bound cars too: target names the free queue spot in every row, so isMatched
    // is what tells where the car is heading.
    EXPECT_EQ(car->target, queue->AvalibleSpot);
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores and no duplicates; a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Rules, UnitDecision, ::testing::ValuesIn(kDecisions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ignored taps

class UnitIgnoredTap : public RulesScene, public ::testing::WithParamInterface<const char*> {
protected:
    // Puts exactly one obstacle in the way of a tap that would otherwise send the car to the
    // truck. A name without a branch changes nothing, so a new value in the suite needs its own
    // branch here.
    void Arrange(const std::string& which, Unit* car) {
        if (which == "OverUi") {
            // Canvas and panel are both stretched, so the image lies over the car wherever the
            // camera shows it. The panel has to be a child of the canvas to be part of that UI.
            eng::GameObject* canvas = engine.CreateObject("Canvas");
            canvas->AddComponent<eng::Canvas>();
            canvas->AddComponent<eng::RectTransform>()->Stretch();
            eng::GameObject* panel = engine.CreateObject("Panel", canvas);
            panel->AddComponent<eng::RectTransform>()->Stretch();
            panel->AddComponent<eng::Image>();
        } else if (which == "NoTruckAtStop") {
            queue->MainTruck = nullptr;
        } else if (which == "AlreadySent") {
            car->Ismoved = true;
        } else if (which == "MysteryCar") {
            car->isRandomCar = true;
        }
    }
};

// The car matches the truck's colour and has a clear lot, so the arranged obstacle is the only
// reason for it to stay.
TEST_P(UnitIgnoredTap, LeavesCarAtRest) {
    Build({{CarColor::Red}});
    Unit* car = AddCar(CarColor::Red, kLotA);
    Step();
    // Arrange itself sets Ismoved in this case, so unchanged means still true here and false in
    // the other three.
    const bool wasMoved = std::string(GetParam()) == "AlreadySent";
    Arrange(GetParam(), car);

    Tap(car);
    // Half a second leaves time for a path answer to arrive, so a tap that was wrongly accepted
    // would show as a booking, a new layer or a moved car.
    Run(0.5);

    EXPECT_EQ(car->Ismoved, wasMoved);
    EXPECT_EQ(car->Debuging, "");
    EXPECT_EQ(car->gameObject()->layer, eng::LayerMask::NameToLayer("Unwalkable"));
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 0);
    EXPECT_EQ(car->transform().position(), kLotA);
}

INSTANTIATE_TEST_SUITE_P(Rules, UnitIgnoredTap, ::testing::Values("OverUi", "NoTruckAtStop", "AlreadySent", "MysteryCar"),
                         [](const auto& info) { return std::string(info.param); });

// ---------------------------------------------------------------- boarding and parking

TEST_F(UnitTap, MatchingCarReservesItsPlaceThenBoards) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    Unit* car = AddCar(CarColor::Red, kLotA);
    // The car is destroyed at the end of its drive. The Ref turns false at that point, while the
    // raw pointer dangles and must not be used after the RunUntil below.
    eng::Ref<Unit> ref(car);
    Step();

    Tap(car);
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 0) << "nothing is reserved before the path is known";
    Step();  // the answer
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 1);
    EXPECT_FALSE(car->GetComponent<eng::Collider>()->enabled());
    // The car leaves the lot list as soon as the answer sends it off, not when it arrives.
    EXPECT_TRUE(level->AllCars().empty());
    EXPECT_TRUE(car->SmokeParti->isPlaying());
    EXPECT_EQ(queue->MatchedChecked, 0) << "counted on arrival, not on booking";

    RunUntil([&] { return !ref; }, 5.0);
    ASSERT_FALSE(ref) << "the car is gone once it has sunk into the truck";
    EXPECT_EQ(queue->MatchedChecked, 1);
    // The first booking shows the small car at index 0; index 1 stays hidden until a second car
    // boards.
    EXPECT_TRUE(trucks[0]->AllSmallCars[0]->activeSelf());
    EXPECT_FALSE(trucks[0]->AllSmallCars[1]->activeSelf());
    EXPECT_EQ(SoundsPlayed(1), 1);
    const auto& felt = sdk::Haptics::Recorded();
    // Counts only Medium pulses, so haptics of another kind during the drive do not disturb the
    // check.
    EXPECT_EQ(std::count_if(felt.begin(), felt.end(), [](const auto& h) { return h.kind == sdk::HapticKind::Medium; }), 1);
}

TEST_F(UnitTap, OtherColourBooksLowestSpotAndParksThere) {
    Build({{CarColor::Red}});
    Unit* car = AddCar(CarColor::Blue, kLotA);
    Step();

    Tap(car);
    Step();  // the answer books the spot at once
    // Booking changes the spot, the waiting list and the queue's next free spot in the same frame,
    // long before the car arrives. A second car choosing after this frame therefore sees spot 1 as
    // the next one.
    QueueSpotChecker* first = spots[0];
    EXPECT_EQ(first->SpotState, CurrentState::Filled);
    EXPECT_EQ(first->gameObject()->layer, eng::LayerMask::NameToLayer("Unwalkable"));
    EXPECT_EQ(first->CarParkedName, car->gameObject()->name);
    ASSERT_EQ(queue->WaitingCars().size(), 1u);
    EXPECT_EQ(queue->WaitingCars()[0].get(), car->gameObject());
    EXPECT_EQ(queue->AvalibleSpot, spots[1]->gameObject());
    // The car keeps the spot it booked although AvalibleSpot has already moved on to the next.
    EXPECT_EQ(car->target, first->gameObject());

    // Read before the drive ends, so a changed serial means this car's arrival started the effect.
    const std::uint64_t parkedBefore = queue->ParkedParti->playSerial();
    RunUntil([&] { return queue->ParkedParti->playSerial() != parkedBefore; }, 5.0);
    // A parked car stands 0.3 further along z than its spot, while the effect below plays at the
    // spot itself.
    EXPECT_EQ(car->transform().localPosition(), SpotPos(0) + glm::vec3(0, 0, 0.3f));
    EXPECT_FALSE(car->SmokeParti->isPlaying());
    EXPECT_EQ(car->GetComponent<eng::Animation>()->current(), "CarParkedAni");
    EXPECT_EQ(queue->ParkedParti->transform().position(), SpotPos(0));
    // A parked car keeps the Default layer it got from the tap; only a refused car goes back to
    // Unwalkable.
    EXPECT_EQ(car->gameObject()->layer, eng::LayerMask::NameToLayer("Default"));
    EXPECT_EQ(SoundsPlayed(1), 1);
}

struct StepCase {
    double frame;
    double fixed;
    // Equals 50 times fixed: 0.02 gives 1.0 and 0.01 gives 0.5. The first two cases differ only in
    // frame and expect the same step, which shows that the frame length has no part in it.
    float expectStep;
};

class UnitDriveStep : public RulesScene, public ::testing::WithParamInterface<StepCase> {};

// The car covers 50 fixed steps' worth of ground per rendered frame, whatever the frame.
TEST_P(UnitDriveStep, FollowsTheFixedStep) {
    Build({{CarColor::Red}});
    // Both clocks are set before the first Step, so the whole drive runs on the case's values.
    frameDt = GetParam().frame;
    engine.setFixedDeltaTime(GetParam().fixed);
    Unit* car = AddCar(CarColor::Blue, kLotA);
    Step();
    Tap(car);
    Step();  // answer and first step
    // Start and end of a frame are compared in a straight line, so a frame that rounds a bend
    // measures shorter than the way driven. The longest of five frames is taken to get one on a
    // straight stretch.
    float longest = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const glm::vec3 before = car->transform().position();
        Step();
        longest = std::max(longest, glm::length(car->transform().position() - before));
    }
    EXPECT_NEAR(longest, GetParam().expectStep, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rules, UnitDriveStep,
                         ::testing::Values(StepCase{1.0 / 60.0, 0.02, 1.0f}, StepCase{1.0 / 30.0, 0.02, 1.0f},
                                           StepCase{1.0 / 60.0, 0.01, 0.5f}));

// ---------------------------------------------------------------- wrong move

TEST_F(UnitTap, BoxedInCarShowsWrongMoveAndCanBeTappedAgain) {
    Build({{CarColor::Red}});
    Unit* car = AddCar(CarColor::Red, kLotA);
    // Eight green cars take every neighbouring node, the diagonal ones included, so no first step
    // is open. The centre, where dx and dz are both 0, is skipped because the tapped car stands
    // there.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (dx || dz) AddCar(CarColor::Green, kLotA + glm::vec3(dx, 0, dz));
    Step();
    const std::size_t lotBefore = level->AllCars().size();

    Tap(car);
    Step();  // the answer: no way out

    // The failed answer takes back what the tap set: Ismoved goes to false and the layer from
    // Default to Unwalkable, so the car is an obstacle in the lot once more.
    EXPECT_FALSE(car->Ismoved);
    EXPECT_EQ(car->gameObject()->layer, eng::LayerMask::NameToLayer("Unwalkable"));
    EXPECT_EQ(car->GetComponent<eng::Animation>()->current(), "CarWrongAni");
    // The effect is picked at random, so the test reads back the index that was drawn instead of
    // expecting a fixed one.
    EXPECT_TRUE(wrong->AllParti[static_cast<std::size_t>(wrong->RandomNumber)]->isPlaying());
    // The colour matched, yet no place is taken: booking waits for a path that exists.
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 0);
    EXPECT_EQ(level->AllCars().size(), lotBefore);
    EXPECT_EQ(car->Debuging, "Matched") << "the decision of the tap stays for inspection";

    // The car is still boxed in and this drive would fail as well; the check is only that the tap
    // is accepted.
    Tap(car);
    EXPECT_TRUE(car->Ismoved) << "a failed car takes the next tap";
}

TEST_F(UnitTap, FullQueueSendsNextCarToATakenSpotAndItCannotGo) {
    Build({{CarColor::Red}});
    for (int i = 0; i < 5; ++i) ParkInSpot(CarColor::Blue, i);
    // With all five spots taken, AvalibleSpot stays on the last one instead of becoming null. The
    // next car is thus given a taken spot as its target, and the refusal comes with the path
    // answer.
    ASSERT_EQ(queue->AvalibleSpot, spots[4]->gameObject());
    Unit* car = AddCar(CarColor::Green, kLotA);
    Step();

    Tap(car);
    Step();

    EXPECT_FALSE(car->Ismoved);
    EXPECT_EQ(car->GetComponent<eng::Animation>()->current(), "CarWrongAni");
    EXPECT_EQ(Waiting(), 5u);
}

// Two cars for the last free spot: the second was searched before the first booked it,
// chooses again, finds the row full and is refused like any car facing a full queue. It
// must not keep asking for a path: no grid is built again once it has been refused.
TEST_F(UnitTap, SecondCarForTheLastSpotIsRefusedOnceTheRowIsFull) {
    Build({{CarColor::Red}, {CarColor::Blue}});
    ParkInSpot(CarColor::Red, 0);  // a car for the truck: the full row is not lost
    // Fills spots 1 to 3; with the red car in spot 0, only spots[4] is left for both a and b.
    for (int i = 1; i < 4; ++i) ParkInSpot(CarColor::Green, i);
    Unit* a = AddCar(CarColor::Green, kLotA);
    Unit* b = AddCar(CarColor::White, kLotB);
    Step();

    Tap(a);
    Tap(b);
    ASSERT_EQ(b->target, spots[4]->gameObject());
    // The tap set Ismoved, so its return to false marks the refusal. The ASSERT after it tells a
    // real refusal from the time running out.
    RunUntil([&] { return !b->Ismoved; }, 0.5);
    ASSERT_FALSE(b->Ismoved);
    EXPECT_EQ(b->GetComponent<eng::Animation>()->current(), "CarWrongAni");
    EXPECT_EQ(spots[4]->CarParkedName, a->gameObject()->name);

    // Counts grid builds by their log line. The comparison is exact, trailing space included, so a
    // change to that text would leave the count at 0 and the check below without meaning.
    auto grids = [&] {
        int n = 0;
        for (const auto& line : engine.log().Lines())
            if (line.text == "Grid is Called ") ++n;
        return n;
    };
    // Taken after the refusal, so the grids built for the two taps and for b's second choice are
    // already counted. The second that follows must add none, from either car.
    const int builtBefore = grids();
    Run(1.0);
    EXPECT_EQ(grids(), builtBefore) << "a refused car asks for nothing more";
    EXPECT_FALSE(levelFailed->activeSelf());

    Tap(b);
    EXPECT_TRUE(b->Ismoved) << "the refused car takes the next tap";
}

// ---------------------------------------------------------------- a drive with no waypoint

TEST_F(UnitTap, AnswerWithoutWaypointBoardsAtOnce) {
    Build({{CarColor::Red}});
    Unit* car = AddCar(CarColor::Red, kTruckEndNode);
    eng::Ref<Unit> ref(car);
    Step();

    Tap(car);
    Step();  // start and end share a node: the answer has no waypoint

    EXPECT_EQ(queue->MatchedChecked, 1) << "the drive ended in the answer's frame";
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 1);
    // Counting happens on arrival, but the car still needs a moment to sink into the truck before
    // it is destroyed.
    Run(0.3);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(trucks[0]->AllSmallCars[0]->activeSelf());
}

TEST_F(UnitTap, AnswerWithoutWaypointParksAtOnce) {
    Build({{CarColor::Red}});
    // The car starts on the very spot it will choose, so start and end are one node. Booking still
    // has to come before parking within that single frame, which the checks for a filled spot and
    // one waiting car show.
    Unit* car = AddCar(CarColor::Blue, SpotPos(0));
    Step();

    Tap(car);
    Step();

    EXPECT_EQ(car->transform().localPosition(), SpotPos(0) + glm::vec3(0, 0, 0.3f));
    EXPECT_EQ(spots[0]->SpotState, CurrentState::Filled);
    EXPECT_EQ(Waiting(), 1u);
    EXPECT_TRUE(queue->ParkedParti->isPlaying());
}

// ---------------------------------------------------------------- two cars in quick succession

TEST_F(UnitTap, CarTappedBeforeTheFirstBookingDoesNotShareItsSpot) {
    Build({{CarColor::Red}});
    Unit* a = AddCar(CarColor::Blue, kLotA);
    Unit* b = AddCar(CarColor::Green, kLotB);
    Step();

    // Both choose spot 1: b is tapped in the frame a's answer arrives, before it books.
    Tap(a);
    Tap(b);
    EXPECT_EQ(b->target, spots[0]->gameObject()) << "b chose before a's booking";
    // Waiting() reaches 2 as soon as both have booked, so it cannot show arrival. Two starts of
    // the parking effect do, and the effect being over means the second burst has ended too.
    RunUntil([&] { return Waiting() == 2 && !queue->ParkedParti->isPlaying() && queue->ParkedParti->playSerial() >= 2; }, 5.0);
    Run(0.5);

    EXPECT_EQ(spots[0]->CarParkedName, a->gameObject()->name);
    EXPECT_EQ(spots[1]->CarParkedName, b->gameObject()->name);
    // The target moved from spot 0 to spot 1: b chose again when its own answer found the spot
    // taken.
    EXPECT_EQ(b->target, spots[1]->gameObject());
    EXPECT_EQ(b->transform().localPosition(), SpotPos(1) + glm::vec3(0, 0, 0.3f));
    EXPECT_EQ(queue->AvalibleSpot, spots[2]->gameObject());
}

TEST_F(UnitTap, SecondCarForTheLastTruckPlaceChoosesAgainWhenItIsGone) {
    Build({{CarColor::Red}});
    // Two of three places are booked, so the next red car fits and the one after does not. The
    // booking of a raises the count to 3; b then decides afresh, overwrites its "Matched" and
    // takes the first queue spot.
    Book(trucks[0], 2);
    Unit* a = AddCar(CarColor::Red, kLotA);
    Unit* b = AddCar(CarColor::Red, kLotB);
    Step();

    Tap(a);
    Tap(b);
    EXPECT_EQ(b->Debuging, "Matched") << "both saw one place left";
    Run(0.1);

    EXPECT_EQ(trucks[0]->SmallCarCounter(), 3) << "the truck is never booked past three";
    EXPECT_FALSE(b->isMatched);
    EXPECT_EQ(b->Debuging, "Not Matched but greater than 3");
    EXPECT_EQ(spots[0]->CarParkedName, b->gameObject()->name);
}

// A car still on its way to the queue when the queue sends it to the truck goes straight
// there: it never parks, and its old drive does not pull it back.
TEST_F(UnitTap, CarSentFromTheQueueMidDriveGoesStraightToTheTruck) {
    Build({{CarColor::Red}});
    Unit* car = AddCar(CarColor::Red, kLotA);
    eng::Ref<Unit> ref(car);
    Step();
    Book(trucks[0], 3);  // full for now: the car queues
    Tap(car);
    Step();
    // A second frame gets the drive under way, so the call from the queue meets a moving car, not
    // one that has only booked.
    Step();
    ASSERT_EQ(Waiting(), 1u);
    // The truck is emptied only after the car has booked its spot; earlier, the tap would have
    // sent it straight aboard.
    Book(trucks[0], 0);
    const std::uint64_t parked = queue->ParkedParti->playSerial();

    car->MoveFromWaiting();
    car->DestroyItself();
    // The waiting list and the spot are released by the calls themselves, before any frame runs,
    // so another car could book the spot at once.
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(spots[0]->SpotState, CurrentState::Available);
    Run(0.45);

    EXPECT_FALSE(ref);
    // An unchanged serial proves that the old drive never reached its end at the spot.
    EXPECT_EQ(queue->ParkedParti->playSerial(), parked);
    EXPECT_EQ(queue->MatchedChecked, 1);
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 1);
    EXPECT_TRUE(trucks[0]->AllSmallCars[0]->activeSelf());
}

// ---------------------------------------------------------------- helicopter pick

TEST_F(UnitTap, HelicopterModeTapHandsOnlyALitCarToTheHelicopter) {
    Build({{CarColor::Red}});
    eng::GameObject* heli = engine.CreateObject("Chopper");
    auto* chopper = heli->AddComponent<ChopperScript>();
    // Every slot gets a hidden child of the helicopter, so whichever one is used for the carried
    // car holds an object.
    for (std::size_t i = 0; i < chopper->All_Cars.size(); ++i) {
        chopper->All_Cars[i] = engine.CreateObject("Carried_" + std::to_string(i), heli);
        chopper->All_Cars[i]->SetActive(false);
    }
    queue->Chopper = heli;
    Unit* red = AddCar(CarColor::Red, kLotA);
    Unit* blue = AddCar(CarColor::Blue, kLotB);
    eng::Ref<Unit> redRef(red);
    Step();
    // Both flags are set by hand to put the scene in the middle of a helicopter turn, without
    // playing the button that leads there.
    queue->HelicopterMode = true;
    chopper->AnimationWorking = true;
    red->SpotLightFun();
    blue->SpotLightFun();
    EXPECT_TRUE(red->SpotLight->activeSelf());
    EXPECT_FALSE(blue->SpotLight->activeSelf()) << "only the truck's colour is lit";
    EXPECT_EQ(queue->CheckNotCarFound, 1);

    // A tap on an unlit car is swallowed: the car stays in the lot list and does not fall back to
    // an ordinary drive.
    Tap(blue);
    EXPECT_EQ(level->AllCars().size(), 2u);
    EXPECT_FALSE(blue->Ismoved) << "no drive in pick mode";

    Tap(red);
    // The picked car leaves the lot list on the tap, and the truck counts as moving until the car
    // has been delivered.
    EXPECT_EQ(level->AllCars().size(), 1u);
    EXPECT_TRUE(queue->isTruckMoving());
    EXPECT_FALSE(red->SpotLight->activeSelf());

    RunUntil([&] { return !redRef; }, 10.0);
    EXPECT_EQ(trucks[0]->SmallCarCounter(), 1);
    EXPECT_EQ(queue->MatchedChecked, 1);
    EXPECT_FALSE(queue->isTruckMoving());
    // The helicopter is still busy after the delivery; pick mode is over only when its animation
    // has finished.
    RunUntil([&] { return !chopper->AnimationWorking; }, 3.0);
    EXPECT_FALSE(queue->HelicopterMode);
    EXPECT_EQ(heli->transform.position(), glm::vec3(27.9f, 7.0f, -6.1f));
}

// ---------------------------------------------------------------- tutorial hand

TEST_F(UnitTap, TutorialHandHidesOnTapAndPointsAtTheNextCarAfterTheDrive) {
    Build({{CarColor::Red}});
    Unit* first = AddCar(CarColor::Blue, kLotA);
    Unit* second = AddCar(CarColor::Green, kLotB);
    eng::GameObject* holder = engine.CreateObject("Tutorial");
    auto* tutorial = holder->AddComponent<TutorialController>();
    // Level and hand are assigned before the first Step, because the tutorial chooses its car and
    // holds back the others by the end of that frame.
    tutorial->currentLevelManager = level;
    tutorial->HandIndicator = engine.CreateObject("Hand");
    Step();
    EXPECT_TRUE(loader->isTutorial());
    EXPECT_TRUE(first->enabled());
    EXPECT_FALSE(second->enabled()) << "only the pointed car takes taps";
    EXPECT_TRUE(second->GetComponent<eng::BoxCollider>()->enabled()) << "a held-back car still blocks the grid";

    Tap(first);
    EXPECT_FALSE(tutorial->HandIndicator->activeSelf());
    const std::uint64_t parked = queue->ParkedParti->playSerial();
    RunUntil([&] { return queue->ParkedParti->playSerial() != parked; }, 5.0);
    EXPECT_TRUE(tutorial->HandIndicator->activeSelf());
    // The hand hovers 3.29 above the next car: for kLotB that is (-3.5, 3.29, -5.5).
    EXPECT_EQ(tutorial->HandIndicator->transform.localPosition(), kLotB + glm::vec3(0.0f, 3.29f, 0.0f));
    EXPECT_TRUE(second->enabled());
}

}  // namespace
}  // namespace unit_test

}  // namespace rules_test
