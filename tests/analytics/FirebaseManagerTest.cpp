// The analytics logger: names built from prefix, word and number; the development build
// that logs instead of sending; start-up through the dependency check; the three
// identifier events in game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "core/TaskHandler.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "sdk/Analytics.h"

namespace firebase_manager_test {

namespace {

// Drives the analytics logger in an engine stepped by hand at 60 frames a second, and checks the
// names that reach the analytics SDK or, in a development build, the log. The fixture puts a task
// handler, the ad ids and the logger into the engine and sets the dependency check's answer.
// Start-up needs a fixed order: start the check, flush the worker, step one frame. An available
// answer then leaves three delayed tasks in the shared task list, which fire as game time
// advances.
constexpr double kDt = 1.0 / 60.0;

// Keeps the log's order, so a test can compare the whole list and notice an extra warning as well
// as a missing one.
std::vector<std::string> Warnings(eng::Engine& e) {
    std::vector<std::string> out;
    for (const auto& l : e.log().Lines())
        if (l.level == eng::LogLevel::Warning) out.push_back(l.text);
    return out;
}

class FirebaseTest : public ::testing::Test {
protected:
    // The build kind goes in with the engine's config, so it is settled before SetUp adds the
    // logger. Config is static and can therefore run before any member exists.
    explicit FirebaseTest(bool development = false) : engine(Config(development)) {}
    static eng::EngineConfig Config(bool development) {
        eng::EngineConfig c;
        c.developmentBuild = development;
        return c;
    }
    void SetUp() override {
        engine.CreateObject("Tasks")->AddComponent<TaskHandler>();
        // The first scene's services: the facade with its ids, the logger.
        eng::GameObject* ads = engine.CreateObject("VarnelSDK");
        sdk_ = ads->AddComponent<VarnelSDK>();
        sdk_->commonIds.bannerAdmobID = "live-banner";
        sdk_->commonIds.interAdmobID = "live-inter";
        sdk_->commonIds.rewardAdmobID = "live-reward";
        fm = engine.CreateObject("FirebaseManager")->AddComponent<FirebaseManager>();
        Check(sdk::DependencyStatus::Available);
    }
    // Sets the answer for checks started afterwards: a test that wants a failure calls it again
    // before StartUp, replacing the Available from SetUp. With threaded on, the answer comes from
    // a worker, so a test has to flush before it steps.
    static void Check(sdk::DependencyStatus result) {
        sdk::Analytics::Config cfg;
        cfg.checkResult = result;
        cfg.threaded = true;
        sdk::Analytics::Configure(cfg);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Start-up with the check answered: the worker is joined, then one frame hands the
    // answer to the main thread.
    void StartUp() {
        fm->InstantiateFirebase();
        sdk::Analytics::Flush();
        Steps(1);
    }
    std::vector<std::string> Sent() { return sdk::Analytics::EventNames(); }

    eng::Engine engine;
    // Both pointers are filled in SetUp and belong to objects in the engine; fm must not be used
    // once its object is destroyed.
    VarnelSDK* sdk_ = nullptr;
    FirebaseManager* fm = nullptr;
};

class FirebaseDevTest : public FirebaseTest {
protected:
    FirebaseDevTest() : FirebaseTest(true) {}
};

// The sign decides: 0 and 12 are appended, while -1 and -7 leave the name ending at the word.
// StartUp is not called here, so sending does not wait for the check.
TEST_F(FirebaseTest, EventNameIsPrefixWordAndTheDigitsOfANonNegativeNumber) {
    struct Case {
        const char* scene;
        const char* word;
        int value;
        const char* sent;
    };
    const Case cases[] = {
        {"GP_", "Setting_Click_", -1, "GP_Setting_Click_"},
        {"GP_", "AbilityReward_Helicopter", -1, "GP_AbilityReward_Helicopter"},
        {"GP_", "LevelStart_", 0, "GP_LevelStart_0"},
        {"GP_", "LevelStart_", 12, "GP_LevelStart_12"},
        {"", "Level_Complete_", 64, "Level_Complete_64"},
        {"GP_", "Feature_", -7, "GP_Feature_"},
    };
    for (const auto& c : cases) fm->LogFirebaseEvent(c.scene, c.word, c.value);
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.sent);
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(Warnings(engine).empty());
    EXPECT_FALSE(fm->isDebugBuild());
}

TEST_F(FirebaseDevTest, DevelopmentBuildLogsPrefixAndWordAsWarningsAndSendsNothing) {
    ASSERT_TRUE(fm->isDebugBuild());
    fm->LogFirebaseEvent("GP_", "Setting_Click_", -1);
    fm->LogFirebaseEvent("GP_", "LevelStart_", 12);
    fm->LogFirebaseEvent("MM_Privacy_Click_");
    // The number is left out of the logged name: LevelStart_ with 12 gives GP_LevelStart_, where
    // the other build sends GP_LevelStart_12.
    EXPECT_EQ(Warnings(engine), (std::vector<std::string>{"GP_Setting_Click_", "GP_LevelStart_", "MM_Privacy_Click_"}));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FirebaseTest, StartUpOnTheMainThreadThenIdentifierEventsAt14_15_16Seconds) {
    EXPECT_EQ(fm->dependencyStatus, sdk::DependencyStatus::UnavailableOther);
    fm->InstantiateFirebase();
    sdk::Analytics::Flush();
    EXPECT_FALSE(fm->firebaseInitialized) << "the answer waits for the main thread";
    Steps(1);
    EXPECT_EQ(fm->dependencyStatus, sdk::DependencyStatus::Available);
    EXPECT_TRUE(fm->firebaseInitialized);
    EXPECT_TRUE(sdk::Analytics::collectionEnabled());
    EXPECT_EQ(sdk::Analytics::sessionTimeout(), std::chrono::minutes(30));
    EXPECT_TRUE(engine.log().Contains("VL >> Firebase Initilized"));
    EXPECT_EQ(TaskHandler::tasks->size(), 3u);

    // Started at the end of frame 1 (game time 1/60): each event is due a frame later
    // than its round second.
    std::vector<std::pair<std::int64_t, std::string>> seen;
    for (int i = 0; i < 60 * 17; ++i) {
        // The count before the step tells which events are new, so each gets the number of the
        // frame that sent it.
        auto before = Sent().size();
        Steps(1);
        for (auto n = before; n < Sent().size(); ++n) seen.push_back({engine.time().frameCount, Sent()[n]});
    }
    // The tasks were added at 1/60 s, so the 14 s one falls due at frame 14 * 60 + 1 = 841 and the
    // others 60 frames apart. The final 0 is the event's number, appended to the id.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::string>>{{841, "admob_banner_live-banner0"},
                                                                      {901, "admob_inter_live-inter0"},
                                                                      {961, "admob_reward_live-reward0"}}));
    EXPECT_TRUE(TaskHandler::tasks->empty());
}

TEST_F(FirebaseTest, IdentifierEventsWaitInGameTimeAndTakeAnEmptyIdAsIs) {
    sdk_->commonIds.bannerAdmobID.clear();
    StartUp();
    engine.setTimeScale(0.0);
    // Thirty seconds of frames, well past the longest delay, but none of it is game time.
    Steps(60 * 30);
    EXPECT_TRUE(Sent().empty());
    engine.setTimeScale(1.0);
    // 840 frames add 14 s to the 1/60 s already passed, just reaching the banner's time; the next
    // event needs 60 frames more.
    Steps(60 * 14);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"admob_banner_0"}));
}

TEST_F(FirebaseTest, FailedCheckLogsTheStatusSchedulesNothingAndEventsStillGoOut) {
    Check(sdk::DependencyStatus::UnavailableMissing);
    StartUp();
    EXPECT_EQ(fm->dependencyStatus, sdk::DependencyStatus::UnavailableMissing);
    EXPECT_FALSE(fm->firebaseInitialized);
    EXPECT_TRUE(engine.log().Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
    EXPECT_FALSE(engine.log().Contains("VL >> Firebase Initilized"));
    EXPECT_TRUE(TaskHandler::tasks->empty());
    fm->LogFirebaseEvent("GP_", "Setting_Click_", -1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"GP_Setting_Click_"}));
}

// Identifier events name the live ids also in a development build, where they are logged.
TEST_F(FirebaseDevTest, IdentifierEventsInADevelopmentBuildAreLoggedWithTheLiveIds) {
    StartUp();
    Steps(60 * 17);
    auto w = Warnings(engine);
    // An exact match, so start-up itself must log nothing at warning level.
    EXPECT_EQ(w, (std::vector<std::string>{"admob_banner_live-banner", "admob_inter_live-inter",
                                           "admob_reward_live-reward"}));
    EXPECT_TRUE(Sent().empty());
}

// Every pass through the first scene starts the logger again: three more events.
TEST_F(FirebaseTest, EachStartUpSchedulesThreeMoreIdentifierEvents) {
    StartUp();
    StartUp();
    EXPECT_EQ(TaskHandler::tasks->size(), 6u);
    EXPECT_EQ(sdk::Analytics::checksStarted(), 2);
}

// The answer can come after the logger's object is gone; it is then dropped.
TEST_F(FirebaseTest, AnswerAfterTheLoggerIsGoneIsDropped) {
    fm->InstantiateFirebase();
    eng::Destroy(fm->gameObject());
    // Lets the destruction take effect before the answer is flushed and handed over.
    Steps(1);
    sdk::Analytics::Flush();
    Steps(1);
    EXPECT_FALSE(engine.log().Contains("VL >> Firebase Initilized"));
    // The task handler sits on its own object and is still there, so an empty list means nothing
    // was scheduled.
    EXPECT_TRUE(TaskHandler::tasks->empty());
}

// Uses no fixture, so no logger exists until Instance is called; the second call must return the
// same one.
TEST(FirebaseInstance, MadeOnDemandWhenNoSceneHoldsOne) {
    eng::Engine engine;
    FirebaseManager* fm = FirebaseManager::Instance();
    EXPECT_EQ(fm->gameObject()->name, "FirebaseManager");
    EXPECT_EQ(FirebaseManager::Instance(), fm);
    fm->LogFirebaseEvent("GP_", "Privacy_Click_", -1);
    EXPECT_EQ(sdk::Analytics::EventNames(), (std::vector<std::string>{"GP_Privacy_Click_"}));
}

}  // namespace

}  // namespace firebase_manager_test
