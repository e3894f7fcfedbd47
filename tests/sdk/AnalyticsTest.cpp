// The analytics layer: the dependency check answers on the main thread at step 11 of a
// frame, threaded or not; events are kept and appended to the event file as JSON lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "sdk/Analytics.h"

namespace analytics_test {

namespace {

// Writes down when and where a posted answer arrived.
class LateProbe : public eng::Component {
public:
    // Nothing but the test resets this, so a callback that reads true knows a LateUpdate has run
    // since the last reset.
    bool lateUpdateSeen = false;
    void LateUpdate() override { lateUpdateSeen = true; }
};

// The bool parameter goes into Config::threaded, so each TEST_P body runs once with the worker
// thread and once without, and must hold for both.
class AnalyticsTest : public ::testing::TestWithParam<bool> {
protected:
    // The engine member is already built when this runs. That order matters, because a new engine
    // starts with fresh analytics settings and would drop a Config set before it.
    void SetUp() override {
        probe = engine.CreateObject("Probe")->AddComponent<LateProbe>();
        sdk::Analytics::Config cfg;
        cfg.threaded = GetParam();
        sdk::Analytics::Configure(cfg);
    }
    eng::Engine engine;
    // Points at a component of an object created in the engine above, so it is usable only while
    // that engine lives.
    LateProbe* probe = nullptr;
};

TEST_P(AnalyticsTest, CheckAnswersOnTheMainThreadAfterTheFrameWorkForEachResult) {
    for (auto status : {sdk::DependencyStatus::Available, sdk::DependencyStatus::UnavailableMissing}) {
        // Starting from the current settings keeps the threaded flag from SetUp; a fresh Config
        // would lose it and both variants could test the same mode.
        auto cfg = sdk::Analytics::CurrentConfig();
        cfg.checkResult = status;
        sdk::Analytics::Configure(cfg);
        std::vector<sdk::DependencyStatus> got;
        std::thread::id where;
        bool afterLateUpdate = false;
        // The lambda writes to locals of this loop round by reference, so the answer has to arrive
        // before the round ends. The step below sees to that.
        sdk::Analytics::CheckAndFixDependenciesAsync([&](sdk::DependencyStatus s) {
            got.push_back(s);
            where = std::this_thread::get_id();
            // Read at the moment of the answer. After the step the flag would be true whichever of
            // the two had come first.
            afterLateUpdate = probe->lateUpdateSeen;
        });
        EXPECT_TRUE(got.empty()) << "never inside the call";
        sdk::Analytics::Flush();
        EXPECT_TRUE(got.empty()) << "the worker does not call back itself";
        // In the second round the earlier steps have already left the flag true, so without this
        // reset the order check would pass whatever happened.
        probe->lateUpdateSeen = false;
        engine.Step(1.0 / 60);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], status);
        EXPECT_EQ(where, std::this_thread::get_id());
        EXPECT_TRUE(afterLateUpdate) << "posted work runs at the end of the frame";
        // Another frame shows that the answer is delivered once and not posted again.
        engine.Step(1.0 / 60);
        EXPECT_EQ(got.size(), 1u);
    }
    // One check in each of the two rounds; calling Configure in between does not reset the count.
    EXPECT_EQ(sdk::Analytics::checksStarted(), 2);
}

// The answer comes latencyFrames frames after the one the check was started in, whether
// or not the worker has been waited for: runs do not depend on thread timing.
TEST_P(AnalyticsTest, AnswerComesAfterTheConfiguredFramesWithoutWaitingOnTheWorker) {
    auto cfg = sdk::Analytics::CurrentConfig();
    cfg.latencyFrames = 3;
    sdk::Analytics::Configure(cfg);
    // No frame has this number, so an answer that never comes fails the comparison at the end.
    std::int64_t answeredIn = -1;
    // Runs a stored function from Update, so that the check starts inside a frame and not between
    // two steps.
    struct Starter : eng::Component {
        std::function<void()> once;
        void Update() override {
            // The member is emptied before the call, so later frames find nothing to run.
            if (once) std::exchange(once, nullptr)();
        }
    };
    auto* starter = engine.CreateObject("Starter")->AddComponent<Starter>();
    // Uses up frame 1 with nothing stored, which makes frame 2 the one that starts the check.
    engine.Step(1.0 / 60);
    starter->once = [&] {
        sdk::Analytics::CheckAndFixDependenciesAsync([&](sdk::DependencyStatus) { answeredIn = engine.time().frameCount; });
    };
    // These steps are frames 2 to 7. The answer is due in frame 5, so a late one would still be
    // recorded and show up as a wrong number.
    for (int i = 0; i < 6; ++i) engine.Step(1.0 / 60);
    EXPECT_EQ(answeredIn, 2 + 3) << "started in frame 2";
}

INSTANTIATE_TEST_SUITE_P(Workers, AnalyticsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Threaded" : "Synchronous"; });

// Names carrying quotes, backslashes or control characters stay one well-formed line.
TEST(AnalyticsEvents, EachEventIsOneJsonLineWithTheLocalClock) {
    eng::EngineConfig config;
    // A fixed clock makes the time in each line predictable, so whole lines can be compared as
    // text.
    config.localClock = [] { return std::int64_t{1700000000}; };
    eng::Engine engine(std::move(config));
    auto file = std::filesystem::path(::testing::TempDir()) / "analytics-events.jsonl";
    // Events are appended, so lines left by an earlier run that stopped halfway would be read back
    // as well.
    std::filesystem::remove(file);
    sdk::Analytics::SetEventFile(file.string());
    // The last name holds a quote, a backslash and a real line break. Written raw, the break would
    // split one event over two lines and the parse below would throw.
    const std::vector<std::string> names = {"GP_Setting_Click_", "GP_LevelStart_12", "admob_banner_\"x\\y\n0"};
    for (const auto& n : names) EXPECT_TRUE(sdk::Analytics::LogEvent(n));

    std::ifstream in(file);
    std::string line;
    std::vector<std::string> read;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j.at("t"), 1700000000);
        read.push_back(j.at("event"));
    }
    EXPECT_EQ(read, names);
    EXPECT_EQ(sdk::Analytics::EventNames(), names);
    std::ifstream again(file);
    std::getline(again, line);
    // Parsing ignores spacing and key order, so the exact text is compared once too.
    EXPECT_EQ(line, "{\"t\": 1700000000, \"event\": \"GP_Setting_Click_\"}");
    std::filesystem::remove(file);
}

// Goes through three refusals in turn: a file that cannot be written, a missing name and
// collection switched off. Each gives its reason in the returned error, and the first two are also
// looked up in the log.
TEST(AnalyticsEvents, DroppedEventsSayWhy) {
    eng::Engine engine;
    // The file's directory does not exist: the event is refused and the reason logged.
    const auto bad = (std::filesystem::path(::testing::TempDir()) / "no-such-dir" / "e.jsonl").string();
    sdk::Analytics::SetEventFile(bad);
    EXPECT_EQ(sdk::Analytics::LogEvent("GP_Setting_Click_").error(), "cannot append to " + bad);
    EXPECT_TRUE(engine.log().Contains("analytics: cannot append event \"GP_Setting_Click_\" to " + bad));
    sdk::Analytics::SetEventFile("");
    EXPECT_EQ(sdk::Analytics::LogEvent("").error(), "an event without a name");
    EXPECT_TRUE(engine.log().Contains("analytics: an event without a name was dropped"));
    sdk::Analytics::SetAnalyticsCollectionEnabled(false);
    EXPECT_EQ(sdk::Analytics::LogEvent("GP_Privacy_Click_").error(), "collection is switched off");
    // None of the three refused events was kept in memory either, including the one that failed
    // only at the file.
    EXPECT_TRUE(sdk::Analytics::Events().empty());
    sdk::Analytics::SetAnalyticsCollectionEnabled(true);
    // The same name is taken once collection is on again, so the switch caused the refusal and not
    // the name.
    EXPECT_TRUE(sdk::Analytics::LogEvent("GP_Privacy_Click_"));
}

// Every setting changed on the first engine differs from the value expected on the second, so a
// leftover would show.
TEST(AnalyticsEvents, NewEngineStartsFresh) {
    {
        eng::Engine first;
        sdk::Analytics::Config cfg;
        cfg.checkResult = sdk::DependencyStatus::UnavailableOther;
        cfg.eventFile = "/nonexistent/x";
        sdk::Analytics::Configure(cfg);
        sdk::Analytics::SetSessionTimeoutDuration(std::chrono::minutes(30));
        (void)sdk::Analytics::LogEvent("x");
        // The first engine is never stepped, so this answer is still pending when it is destroyed.
        // If it survived, the step of the second engine would run it and fail the test.
        sdk::Analytics::CheckAndFixDependenciesAsync([](sdk::DependencyStatus) { FAIL() << "answered into a dead run"; });
    }
    eng::Engine second;
    second.Step(1.0 / 60);
    EXPECT_TRUE(sdk::Analytics::Events().empty());
    EXPECT_EQ(sdk::Analytics::sessionTimeout(), std::chrono::seconds(0));
    EXPECT_TRUE(sdk::Analytics::CurrentConfig().eventFile.empty());
    EXPECT_EQ(sdk::Analytics::CurrentConfig().checkResult, sdk::DependencyStatus::Available);
}

}  // namespace

}  // namespace analytics_test
