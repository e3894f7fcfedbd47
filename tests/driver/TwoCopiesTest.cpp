// Two copies of the game on one saved game, at the same time, through the real binary:
// each wins level 1 and takes its coins, and the save holds what both earned.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/headless/Options.h"
#include "core/PrefKeys.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"
#include "tests/driver/SpawnGame.h"

namespace two_copies_test {

namespace {

namespace fs = std::filesystem;

TEST(TwoCopiesOnOneSave, TheSaveHoldsTheCoinsBothEarned) {
    ASSERT_TRUE(fs::exists(drivertest::GameBinary())) << drivertest::GameBinary();
    drivertest::ScratchDir root("truckload-two");
    const std::string win = drivertest::ReadFile(fs::path(TRUCKLOAD_SOURCE_DIR) / "tests/golden/scenarios/L1-win.txt");
    // Each copy first idles half an hour of game time (about a tenth of a second here):
    // headless play is so fast that one copy could otherwise win and step the stored
    // level on before the other has even started its level scene, which then plays the
    // next level and not the one the script wins.
    drivertest::WriteFile(root / "script.txt", "wait 1800\n" + win + "wait 2\ntap NextBtn\nwait 3\n");
    const std::string coins(PrefKeys::TotalCoinsCounter);
    auto run = [&](const std::string& dir) {
        return std::vector<std::string>{drivertest::GameBinary(), "--headless", "--level", "1", "--script",
                                        (root / "script.txt").string(), "--data-dir", dir, "--report", "/dev/null"};
    };
    auto storeOf = [](const std::string& dir) { return eng::OpenSqlitePrefStore(driver::StoreFileIn(dir)); };

    // What one copy alone earns: the level's base coins.
    const std::string alone = (root / "alone").string();
    storeOf(alone)->SetInt(coins, 7);
    ASSERT_EQ(drivertest::WaitFor(drivertest::SpawnQuiet(run(alone))), 0);
    const int earned = storeOf(alone)->GetInt(coins) - 7;
    ASSERT_GE(earned, 16);

    // Both at once, a few times over: each opened the save before the other paid.
    const std::string shared = (root / "shared").string();
    storeOf(shared)->SetInt(coins, 7);
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        pid_t a = drivertest::SpawnQuiet(run(shared));
        pid_t b = drivertest::SpawnQuiet(run(shared));
        EXPECT_EQ(drivertest::WaitFor(a), 0);
        EXPECT_EQ(drivertest::WaitFor(b), 0);
    }
    eng::SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(driver::StoreFileIn(shared), &report);
    EXPECT_EQ(report.warning, "");
    EXPECT_EQ(store->GetInt(coins), 7 + 2 * kRounds * earned) << "one copy wrote over the other's coins";
}

}  // namespace

}  // namespace two_copies_test
