// Each rule of a level as a table: the truck, the car, the queue, and what the rule says.
#include <gtest/gtest.h>

#include "level/rules/Rules.h"

namespace rules_test {

namespace {

using rules::CarKind;
using rules::TruckFill;
constexpr CarColor R = CarColor::Red, B = CarColor::Blue;

// A plain truck leaves the four per-kind counts at 0 and has just booked to limit it, so Plain(R,
// 3) is a full truck and Plain(R) an empty one.
TruckFill Plain(CarColor c, int booked = 0) { return TruckFill{c, false, 0, 0, 0, 0, booked}; }
// The arguments follow the field order of TruckFill: both totals, then both counts aboard, then
// booked. They are all ints, so a swapped pair still compiles. booked is passed separately because
// some rows need it to differ from vipIn + normalIn.
TruckFill Vip(CarColor c, int totalVip, int totalNormal, int vipIn, int normalIn, int booked) {
    return TruckFill{c, true, totalVip, totalNormal, vipIn, normalIn, booked};
}

TEST(Rules, FitsAndTheTapDecision) {
    struct Row {
        const char* what;
        TruckFill truck;
        CarKind car;
        // Waiting cars that share the tapped car's colour. Fits never sees this number, so it can
        // turn toTruck false while fits stays true: with booked at 1, two waiting still lets the
        // car through and three sends it to the queue.
        int sameWaiting;
        bool fits, toTruck;
        // nullptr means the decision carries no new text. EXPECT_STREQ accepts two null pointers
        // as equal and fails when just one side is null, so the row needs no special case.
        const char* debug;
    };
    const Row rows[] = {
        {"same colour, room", Plain(R), {R, false}, 0, true, true, "Matched"},
        {"other colour", Plain(R), {B, false}, 0, false, false, "Not Matched but Less than 3"},
        {"truck booked full", Plain(R, 3), {R, false}, 0, false, false, "Not Matched but greater than 3"},
        {"three of the colour wait", Plain(R, 1), {R, false}, 3, true, false, "Not Matched but greater than 3"},
        {"two of the colour wait", Plain(R, 1), {R, false}, 2, true, true, "Matched"},
        {"VIP car, plain truck of its colour", Plain(R), {R, true}, 0, true, true, "Matched"},
        {"VIP car, other colour", Plain(R), {B, true}, 0, false, false, "Not Vip Matched but Less than 3"},
        {"VIP car, VIP place open", Vip(R, 1, 2, 0, 0, 0), {R, true}, 0, true, true, "VipMatched"},
        {"VIP car, VIP place taken", Vip(R, 1, 2, 1, 0, 1), {R, true}, 0, false, false, "Not Vip Matched but Less than 3"},
        {"ordinary car, VIP truck with room", Vip(R, 1, 2, 0, 1, 1), {R, false}, 0, true, true, "Matched"},
        // ordinary places all taken: the car queues and keeps the text it had
        {"ordinary car, ordinary places taken", Vip(R, 2, 1, 0, 1, 1), {R, false}, 0, false, false, nullptr},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rules::Fits(r.truck, r.car), r.fits) << r.what;
        rules::TapDecision d = rules::DecideTap(r.truck, r.car, r.sameWaiting);
        EXPECT_EQ(d.toTruck, r.toTruck) << r.what;
        EXPECT_STREQ(d.debug, r.debug) << r.what;
        // Nothing is sent to a truck that could not take it.
        if (d.toTruck) {
            // The implication runs one way: a car that fits may still be held back, as in the row
            // where three of its colour wait.
            EXPECT_TRUE(r.fits) << r.what;
        }
    }
}

TEST(Rules, BoardingCountsThePlaceOfItsKind) {
    struct Row {
        TruckFill before;
        CarKind car;
        TruckFill after;
        // The expected return value of BoardFromLot, true here just for the ordinary car that
        // boards a VIP truck.
        bool matchedText;
    };
    const Row rows[] = {
        {Plain(R), {R, false}, Plain(R, 1), false},
        {Vip(R, 1, 2, 0, 0, 0), {R, true}, Vip(R, 1, 2, 1, 0, 1), false},
        {Vip(R, 1, 2, 0, 0, 0), {R, false}, Vip(R, 1, 2, 0, 1, 1), true},
        // a full kind is not counted past its total, the booking still is
        {Vip(R, 1, 2, 1, 0, 1), {R, true}, Vip(R, 1, 2, 1, 0, 2), false},
    };
    for (const Row& r : rows) {
        // BoardFromLot changes the truck it is given, so each row works on a copy and r.before
        // stays as written.
        TruckFill t = r.before;
        EXPECT_EQ(rules::BoardFromLot(t, r.car), r.matchedText);
        EXPECT_EQ(t, r.after);
    }
}

TEST(Rules, QueuePassSendsWhatFitsUpToThree) {
    struct Row {
        const char* what;
        TruckFill truck;
        CarKind car;
        // How many cars this pass has already sent. At 3 the pass sends no more, even if the truck
        // has room.
        int sent;
        bool sends;
        // PassSends counts the place of the car's kind but leaves booked alone: with a VIP place
        // open, vipIn goes from 0 to 1 and booked stays 0. A plain truck has no such count and
        // comes out unchanged.
        TruckFill after;
    };
    const Row rows[] = {
        {"fits", Plain(R, 0), {R, false}, 0, true, Plain(R, 0)},
        {"other colour", Plain(R, 0), {B, false}, 0, false, Plain(R, 0)},
        {"three sent", Plain(R, 0), {R, false}, 3, false, Plain(R, 0)},
        {"truck booked full", Plain(R, 3), {R, false}, 0, false, Plain(R, 3)},
        {"VIP place open", Vip(R, 1, 2, 0, 0, 0), {R, true}, 0, true, Vip(R, 1, 2, 1, 0, 0)},
        {"VIP place taken", Vip(R, 1, 2, 1, 0, 1), {R, true}, 0, false, Vip(R, 1, 2, 1, 0, 1)},
        // the place is counted even when the pass has sent its three
        {"VIP, three sent", Vip(R, 1, 2, 0, 0, 0), {R, false}, 3, false, Vip(R, 1, 2, 0, 1, 0)},
    };
    for (const Row& r : rows) {
        TruckFill t = r.truck;
        EXPECT_EQ(rules::PassSends(t, r.car, r.sent), r.sends) << r.what;
        EXPECT_EQ(t, r.after) << r.what;
    }
    TruckFill t = Plain(R, 2);
    // Unlike PassSends, this call raises booked, here from 2 to 3. The next call is therefore
    // refused by the booking alone, and resetting booked to 0 lets the last one show that three
    // deliveries refuse on their own.
    EXPECT_TRUE(rules::TakeFromQueue(t, 2));
    EXPECT_EQ(t.booked, 3);
    EXPECT_FALSE(rules::TakeFromQueue(t, 0));  // booked full
    t.booked = 0;
    EXPECT_FALSE(rules::TakeFromQueue(t, 3));  // three delivered
}

TEST(Rules, DeliveriesAndTheTruckChange) {
    // The counter is carried from call to call and changed in place, so the order of these lines
    // matters. The third delivery reports a full truck and puts the counter back to 0.
    int matched = 0;
    EXPECT_FALSE(rules::DeliveredFillsTruck(matched));
    EXPECT_FALSE(rules::DeliveredFillsTruck(matched));
    EXPECT_TRUE(rules::DeliveredFillsTruck(matched));
    EXPECT_EQ(matched, 0);
    // CountDelivery also reports the third delivery, but leaves the counter at 3, and a further
    // call neither reports again nor counts higher. QueueFilledTruck then does the reset, so it
    // answers true once and false after that.
    matched = 2;
    EXPECT_TRUE(rules::CountDelivery(matched));
    EXPECT_FALSE(rules::CountDelivery(matched));
    EXPECT_EQ(matched, 3);
    EXPECT_TRUE(rules::QueueFilledTruck(matched));
    EXPECT_EQ(matched, 0);
    EXPECT_FALSE(rules::QueueFilledTruck(matched));
}

TEST(Rules, TheLeavingTruckCountsWaitingCarsItHasPlacesFor) {
    // Four of the five are red. For the plain truck, 1 booked plus the three ordinary reds would
    // already make 4, which is what brings the cap into play.
    const CarKind waiting[] = {{R, false}, {B, false}, {R, true}, {R, false}, {R, false}};
    TruckFill plain = Plain(R, 1);
    rules::CountWaitingAboard(plain, waiting);
    EXPECT_EQ(plain.booked, 3);  // capped at three
    TruckFill vip = Vip(R, 1, 2, 0, 0, 0);
    rules::CountWaitingAboard(vip, waiting);
    EXPECT_EQ(vip.booked, 3);  // one VIP and two ordinary; the third ordinary has no place
}

TEST(Rules, QueueFullChecks) {
    using W = std::vector<std::optional<CarKind>>;
    const TruckFill red = Plain(R, 1), blue = Plain(B, 0);
    // vipFull has its one VIP place taken and both ordinary places open. NoWaitingCarFits still
    // answers true for it with an ordinary red waiting: one full kind is enough for the truck to
    // count as taking nobody.
    const TruckFill vipFull = Vip(R, 1, 2, 1, 0, 1), vipOpen = Vip(R, 1, 2, 0, 0, 0);
    const W allBlue(5, CarKind{B, false});
    W oneRed = allBlue;
    oneRed[3] = CarKind{R, false};
    // An empty slot stands for a car that has left. The four blues still don't fit the red truck,
    // yet both checks answer false, so a single gap is enough to keep the queue from counting as
    // full.
    W oneGone = allBlue;
    oneGone[2] = std::nullopt;
    struct Row {
        const char* what;
        const TruckFill* main;
        // The truck behind the one at the stop, or null for none. It matters to the check made
        // during a change: five blues are stuck behind a red truck at rest, but not when a blue
        // one is next.
        const TruckFill* upcoming;
        const W* waiting;
        bool atRest, duringChange;
    };
    const Row rows[] = {
        {"nothing fits", &red, nullptr, &allBlue, true, true},
        {"one fits the truck", &red, nullptr, &oneRed, false, false},
        {"one has left", &red, nullptr, &oneGone, false, false},
        {"fits the truck behind", &red, &blue, &allBlue, true, false},
        {"VIP truck with a kind full", &vipFull, nullptr, &oneRed, true, true},
        {"VIP truck with room", &vipOpen, nullptr, &oneRed, false, false},
        {"no truck at the stop", nullptr, nullptr, &allBlue, true, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rules::NoWaitingCarFits(r.main, *r.waiting), r.atRest) << r.what;
        EXPECT_EQ(rules::NoWaitingCarFitsEither(r.main, r.upcoming, *r.waiting), r.duringChange) << r.what;
    }
    // The one combination that is stuck: no free spot, trucks standing still, a truck at the stop
    // with booking room, and no waiting car that fits. Each call below breaks at least one of
    // these. A null truck is not stuck here, although the two checks above answer true for it.
    EXPECT_TRUE(rules::QueueStuck(true, false, &red, true));
    EXPECT_FALSE(rules::QueueStuck(false, false, &red, true));   // a free spot
    EXPECT_FALSE(rules::QueueStuck(true, true, &red, true));     // the trucks are moving
    EXPECT_FALSE(rules::QueueStuck(true, false, &vipFull, false));
    const TruckFill booked = Plain(R, 3);
    EXPECT_FALSE(rules::QueueStuck(true, false, &booked, true));  // its change is on the way
    EXPECT_FALSE(rules::QueueStuck(true, false, nullptr, true));
}

TEST(Rules, SpotsWinsAndLevels) {
    // The flag is true for a taken spot, and the result is an index into the vector, not a spot
    // number. In the second list spots 6 and 4 are free; 4 is the lower number and sits at index
    // 2. With nothing free the result is -1.
    std::vector<rules::SpotState> spots = {{1, true}, {2, false}, {3, false}};
    EXPECT_EQ(rules::NextFreeSpot(spots), 1);
    spots = {{6, false}, {2, true}, {4, false}};  // by number, not by place in the row
    EXPECT_EQ(rules::NextFreeSpot(spots), 2);
    spots = {{1, true}, {2, true}};
    EXPECT_EQ(rules::NextFreeSpot(spots), -1);

    // TruckLeftWins adds to points in place: 1 becomes 2, short of the 3 needed, and the second
    // call reaches 3 and wins.
    int points = 1;
    EXPECT_FALSE(rules::TruckLeftWins(points, 3));
    EXPECT_TRUE(rules::TruckLeftWins(points, 3));

    EXPECT_EQ(rules::AfterWin(0).index, 1);
    EXPECT_EQ(rules::AfterWin(62).index, 63);
    // Past the last index the next level is kLoopFrom instead of one higher.
    EXPECT_EQ(rules::AfterWin(levelindex::kLastIndex).index, levelindex::kLoopFrom);
    EXPECT_TRUE(rules::AfterWin(63).loopedOver);
    EXPECT_FALSE(rules::HelicopterUnlocked(14));
    EXPECT_TRUE(rules::HelicopterUnlocked(15));
}

TEST(Rules, WhatTheHelicopterMayLiftAndWhatAPressSpends) {
    using rules::CarKind;
    using rules::TruckFill;
    const CarKind red{CarColor::Red, false}, redVip{CarColor::Red, true}, blue{CarColor::Blue, false};
    struct Case {
        const char* what;
        TruckFill truck;
        CarKind car;
        bool lift;
    };
    // A VIP truck is judged by the place of the car's own kind, so the same truck can take an
    // ordinary car and refuse a VIP one. A plain truck is judged by booked: 2 leaves room, 3 does
    // not.
    const Case cases[] = {
        {"room on an ordinary truck", {CarColor::Red, false, 0, 0, 0, 0, 2}, red, true},
        {"ordinary truck full", {CarColor::Red, false, 0, 0, 0, 0, 3}, red, false},
        {"another colour", {CarColor::Red, false, 0, 0, 0, 0, 0}, blue, false},
        {"VIP places taken, ordinary ones open: an ordinary car", {CarColor::Red, true, 1, 2, 1, 0, 1}, red, true},
        {"VIP places taken, ordinary ones open: a VIP car", {CarColor::Red, true, 1, 2, 1, 0, 1}, redVip, false},
        {"ordinary places taken: a VIP car", {CarColor::Red, true, 1, 2, 0, 2, 2}, redVip, true},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::HelicopterCanLift(c.truck, c.car), c.lift) << c.what;

    EXPECT_EQ(rules::PressAbility(2).spent, true);
    EXPECT_EQ(rules::PressAbility(2).left, 1);
    EXPECT_EQ(rules::PressAbility(1).left, 0);
    EXPECT_FALSE(rules::PressAbility(0).spent);
    // A count of zero or less spends nothing, and a negative one comes back as 0 rather than being
    // kept.
    EXPECT_FALSE(rules::PressAbility(-4).spent);
    EXPECT_EQ(rules::PressAbility(-4).left, 0);

    EXPECT_FALSE(rules::ExtraSpotsUnlocked(10));
    EXPECT_TRUE(rules::ExtraSpotsUnlocked(11));

    // Picked, the car counts in the place of its kind; the booking waits for the delivery.
    struct Lift {
        TruckFill before;
        CarKind car;
        TruckFill after;
    };
    // The plain truck comes out unchanged because it has no per-kind count to raise.
    const Lift lifts[] = {
        {Plain(R, 1), red, Plain(R, 1)},
        {Vip(R, 1, 2, 0, 0, 0), redVip, Vip(R, 1, 2, 1, 0, 0)},
        {Vip(R, 1, 2, 1, 0, 1), red, Vip(R, 1, 2, 1, 1, 1)},
    };
    for (const Lift& l : lifts) {
        TruckFill t = l.before;
        rules::LiftAboard(t, l.car);
        EXPECT_EQ(t, l.after);
    }
}

TEST(Rules, TheExtraSpotsRaiseTheCapacityAndAreHandedOutByNumber) {
    EXPECT_EQ(rules::QueueCapacity(false), 5);
    EXPECT_EQ(rules::QueueCapacity(true), 8);
    using S = std::vector<rules::SpotState>;
    struct Row {
        const char* what;
        S spots;  // the row, then the extra spots just opened
        // Index of the spot already named, or -1 for none; next is an index too. A named spot that
        // is still free is kept whatever the numbers say. Otherwise the lowest free number wins:
        // with 7 at index 2 and 6 at index 3, the answer is 3.
        int named;
        int next;
    };
    const Row rows[] = {
        {"a row spot free stays named", {{1, true}, {2, false}, {6, false}, {7, false}}, 1, 1},
        {"full row: the lowest extra spot", {{1, true}, {2, true}, {7, false}, {6, false}}, 1, 3},
        {"named stays even when an extra spot's number is lower", {{4, false}, {5, true}, {2, false}}, 0, 0},
        {"nothing named", {{1, true}, {6, false}}, -1, 1},
        {"everything taken", {{1, true}, {6, true}}, 0, -1},
    };
    for (const Row& r : rows) EXPECT_EQ(rules::SpotAfterOpening(r.spots, r.named), r.next) << r.what;
}

}  // namespace

}  // namespace rules_test
