// A long run keeps no more than a snapshot needs: the log, the sounds and the analytics
// events are bounded however long the game plays, and a snapshot after a long gap says
// how much it missed instead of holding it all.
#include <gtest/gtest.h>

#include <string>

#include "app/headless/Driver.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/RecentList.h"
#include "scenes/LevelScene.h"
#include "sdk/Analytics.h"
#include "tests/driver/DriverTestUtil.h"

namespace long_run_test {

namespace {

TEST(RecentList, KeepsTheNewestAndCountsWhatAReaderMissed) {
    eng::RecentList<int> list(3);
    std::uint64_t missed = 99;
    EXPECT_TRUE(list.Since(0, &missed).empty());
    EXPECT_EQ(missed, 0u);
    for (int i = 0; i < 5; ++i) list.push_back(i);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front(), 2);
    EXPECT_EQ(list.next(), 5u);
    EXPECT_EQ(list.Since(1, &missed), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(missed, 1u);
    EXPECT_EQ(list.Since(4, &missed), (std::vector<int>{4}));
    EXPECT_EQ(missed, 0u);
    EXPECT_TRUE(list.Since(5, &missed).empty());
    list.clear();
    list.push_back(7);
    // A reader from before the clear starts over rather than skip what came after it.
    EXPECT_EQ(list.Since(5, &missed), (std::vector<int>{7}));
}

TEST(LongRun, SixThousandReplaysKeepTheLogSoundsAndEventsBounded) {
    auto s = drivertest::OpenLevel(1);
    eng::Engine& e = s->engine();
    s->Snapshot();
    const std::uint64_t logBefore = e.log().Lines().next();
    constexpr int kReplays = 6000;
    for (int i = 0; i < kReplays; ++i) {
        e.LoadScene(scenes::kLevelScene);
        for (int f = 0; f < 6; ++f) s->Step();
    }
    // Every replay logs, plays its start sound and logs its start event.
    EXPECT_GE(e.log().Lines().next(), static_cast<std::uint64_t>(kReplays));
    EXPECT_GE(e.audio().played.next(), static_cast<std::uint64_t>(kReplays));
    EXPECT_LE(e.log().Lines().size(), e.log().Lines().capacity());
    EXPECT_LE(e.audio().played.size(), e.audio().played.capacity());
    EXPECT_LE(sdk::Analytics::Events().size(), eng::RecentList<sdk::AnalyticsEvent>::kDefaultCapacity);

    nlohmann::json j = s->Snapshot();
    ASSERT_TRUE(j.contains("dropped")) << "a snapshot after a long gap says what it missed";
    EXPECT_GT(j["dropped"]["log"].get<std::uint64_t>(), 0u);
    EXPECT_GT(j["dropped"]["sounds"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(j["log"].size() + j["dropped"]["log"].get<std::uint64_t>(), e.log().Lines().next() - logBefore);
    EXPECT_FALSE(s->Snapshot().contains("dropped")) << "the next snapshot has missed nothing";
}

}  // namespace

}  // namespace long_run_test
