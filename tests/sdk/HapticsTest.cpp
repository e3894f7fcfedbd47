// The haptics layer writes down each request with its frame, for the front end's shake.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "sdk/Haptics.h"

namespace haptics_test {

namespace {

// One request falls in frame 1 and two in frame 2, so the drained list shows both the order and
// the frame numbers.
TEST(HapticsTest, RecordsKindAndFrameAndDrainHandsEachOutOnce) {
    eng::Engine engine;
    engine.Step(1.0 / 60);
    sdk::Haptics::MediumImpact();
    engine.Step(1.0 / 60);
    sdk::Haptics::HeavyImpact();
    sdk::Haptics::MediumImpact();

    auto first = sdk::Haptics::Drain();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].kind, sdk::HapticKind::Medium);
    EXPECT_EQ(first[0].frame, 1);
    EXPECT_EQ(first[1].kind, sdk::HapticKind::Heavy);
    EXPECT_EQ(first[1].frame, 2);
    EXPECT_TRUE(sdk::Haptics::Drain().empty());

    // A request made after the first drain must come out alone: the second drain returns 1 entry
    // while the record holds 3 + 1 = 4.
    sdk::Haptics::HeavyImpact();
    auto second = sdk::Haptics::Drain();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, sdk::HapticKind::Heavy);
    EXPECT_EQ(sdk::Haptics::Recorded().size(), 4u) << "drained ones stay on record";
}

// The first engine is destroyed with its request undrained, so both the record and the drain queue
// would show a leftover.
TEST(HapticsTest, NewEngineStartsWithNothingFelt) {
    {
        eng::Engine first;
        sdk::Haptics::HeavyImpact();
    }
    eng::Engine second;
    EXPECT_TRUE(sdk::Haptics::Recorded().empty());
    EXPECT_TRUE(sdk::Haptics::Drain().empty());
}

}  // namespace

}  // namespace haptics_test
