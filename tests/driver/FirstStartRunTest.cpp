// A headless run without a level starts where a player starts: the first scene with the
// stored state. A broken ads.json in the data directory stops the run before anything is
// stored.
#include <gtest/gtest.h>

#include "app/headless/Driver.h"
#include "core/PrefKeys.h"
#include "engine/SqlitePrefStore.h"
#include "tests/driver/DriverTestUtil.h"

namespace first_start_run_test {

namespace {

using drivertest::JsonLines;
using drivertest::Outcome;
using drivertest::ScratchDir;
using drivertest::WriteFile;

// A run of the first scene on the store kept in `dataDir`.
Outcome Headless(const std::string& dataDir, const std::string& script) {
    driver::DriverOptions o;
    o.dataDir = dataDir;
    return drivertest::Headless(o, script);
}

TEST(FirstStart, WithoutALevelTheRunStartsAtTheFirstSceneAndTheAnswerIsKept) {
    ScratchDir dir;
    const std::string data = (dir / "data").string();
    Outcome first = Headless(data, "wait 1\ndump\npress CancelBtn\nwait 2.5\ndump\n");
    ASSERT_EQ(first.code, 0) << first.err;
    auto lines = JsonLines(first.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["scene"], 0);
    EXPECT_EQ(lines[0]["timeScale"], 0.0);
    EXPECT_EQ(lines[0]["panels"], nlohmann::json::array({"GDPR_Popup"}));
    EXPECT_EQ(lines[1]["scene"], 1);
    EXPECT_EQ(lines[1]["prefs"]["npa"], 1);
    EXPECT_GE(lines[1]["ads"]["requests"].get<int>(), 2);

    // The next start finds the answer: no popup, the level scene 2 s in.
    Outcome second = Headless(data, "wait 0.5\ndump\nwait 2\ndump\n");
    ASSERT_EQ(second.code, 0) << second.err;
    lines = JsonLines(second.out);
    EXPECT_EQ(lines[0]["scene"], 0);
    EXPECT_EQ(lines[0]["panels"], nlohmann::json::array());
    EXPECT_EQ(lines[1]["scene"], 1);
}

TEST(FirstStart, ABrokenAdsFileInTheDataDirectoryIsRefusedNamingItsField) {
    ScratchDir dir;
    WriteFile(dir / "data" / "ads.json", R"({"network": {"formats": {"rewarded": {"fillRate": 2}}}})");
    Outcome r = Headless((dir / "data").string(), "dump\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the configuration is refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ads.json: network.formats.rewarded.fillRate: must lie between 0 and 1"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(eng::OpenSqlitePrefStore(driver::StoreFileIn((dir / "data").string()))->HasKey(std::string(PrefKeys::npa)));
}

TEST(FirstStart, AnAdsFileInTheDataDirectoryOverridesTheShippedOne) {
    ScratchDir dir;
    WriteFile(dir / "data" / "ads.json", R"({"network": {"offline": true}})");
    Outcome r = Headless((dir / "data").string(), "wait 0.1\npress AcceptBtn\nwait 4\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    auto line = JsonLines(r.out).at(0);
    EXPECT_EQ(line["ads"]["rewardedLoaded"], false);
    bool networkError = false;
    for (const auto& l : line["log"]) networkError = networkError || l["text"].get<std::string>().find("offline") != std::string::npos;
    EXPECT_TRUE(networkError);
}

}  // namespace

}  // namespace first_start_run_test
