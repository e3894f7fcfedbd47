// Playing on from an ended level is the level scene's own doing, reached through the
// engine's keys: the window and the headless driver only pass the key on.
#include <gtest/gtest.h>

#include "app/headless/Driver.h"
#include "engine/Engine.h"
#include "scenes/GameView.h"
#include "tests/driver/DriverTestUtil.h"

namespace {

std::unique_ptr<driver::Session> Level1() {
    driver::DriverOptions o;
    o.headless = true;
    o.level = 1;
    std::string error;
    auto s = driver::Session::Open(o, eng::MakeMemoryPrefStore(), &error);
    if (!s) throw std::runtime_error(error);
    return s;
}

void Play(driver::Session& s, const std::string& script) {
    for (const auto& c : driver::ParseScript(script).commands) ASSERT_EQ(s.Execute(c, nullptr), "");
}

TEST(PlayOn, KeysPlayOnOnlyOnceTheLevelHasEnded) {
    auto s = Level1();
    eng::Engine& e = s->engine();
    Play(*s, "settle 5\nkey r\nkey return\nsettle 3\n");
    EXPECT_EQ(s->Snapshot()["level"], "Level_01");
    EXPECT_EQ(scenes::PlayOnHint(e), "");

    Play(*s, drivertest::ReadFile(std::filesystem::path(TRUCKLOAD_SOURCE_DIR) / "tests/golden/scenarios/L1-win.txt"));
    ASSERT_TRUE(scenes::LevelEndShown(e));
    EXPECT_EQ(scenes::PlayOnHint(e), "Press R to play on");
    const std::int64_t before = e.time().frameCount;
    Play(*s, "key r\nsettle 5\n");
    // The win stored the next level, so playing on is playing level 2.
    EXPECT_FALSE(scenes::LevelEndShown(e));
    EXPECT_GT(e.time().frameCount, before);
    EXPECT_EQ(s->Snapshot()["level"], "Level_02");
}

}  // namespace
