// The first scene as shipped: the own consent popup and its stored answer, the consent
// service with its form and its errors, the services it starts, the 2-second panel, and
// the identifier events that then come due in the level scene.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ads/AdMediation.h"
#include "ads/ConsentAnswer.h"
#include "ads/VarnelSDK.h"
#include "analytics/FirebaseManager.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "scenes/LevelScene.h"
#include "scenes/Services.h"
#include "sdk/AdNetwork.h"
#include "sdk/Analytics.h"
#include "sdk/Consent.h"
#include "startup/Loading.h"

namespace loading_test {

namespace {

// Sixty steps make one second at normal time scale, so the 2-second panel takes about 120 steps.
// The frame limits in the tests build on this.
constexpr double kDt = 1.0 / 60.0;

// SetUp only prepares the configuration. Each test stores its preferences and changes the services
// first and then calls Start itself, because the first scene acts on both as it comes up.
class FirstSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto config = scenes::LoadServicesConfig("", &why);
        // A fatal failure here ends SetUp before the empty result is dereferenced, and the test
        // body is not run.
        ASSERT_TRUE(config) << why;
        // Every ad fills, so what is tested is the first scene, not luck.
        for (auto& f : config->network.formats) f.fillRate = 1.0;
        // A short delay lets the tests reach the consent form within a handful of steps.
        config->consent.latencyFrames = 1;
        services = *config;
    }
    // The configuration is handed over before the scene loads, so a test has to make its changes
    // to services before this call.
    void Start() {
        scenes::UseServicesConfig(services);
        scenes::RegisterScenes(engine);
        engine.LoadSceneImmediate(scenes::kFirstScene);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Adding a half rounds to the nearest frame. A quotient such as 17.999 for 0.3 s would
    // otherwise be cut to 17 steps instead of 18.
    void Seconds(double s) { Steps(static_cast<int>(s / kDt + 0.5)); }
    // False means the button was not found or did not take the click. After a click one frame is
    // stepped so its effects can be checked, and that frame counts in later timings.
    bool Press(const std::string& name) {
        eng::Button* b = engine.ui().FindButton(name);
        if (!b || !b->Click()) return false;
        Steps(1);
        return true;
    }
    // Checks the whole hierarchy, so a popup under a switched-off parent counts as not shown.
    bool PopupShown() {
        eng::GameObject* g = engine.Find("GDPR_Popup");
        return g && g->activeInHierarchy();
    }
    // Frames until the level scene is the active one; -1 if it does not come.
    int FramesUntilLevelScene(int most = 600) {
        // Counting starts at 1, so the result is the number of steps made, including the one in
        // which the scene became active. The default limit is 10 seconds.
        for (int i = 1; i <= most; ++i) {
            engine.Step(kDt);
            if (engine.activeSceneIndex() == scenes::kLevelScene) return i;
        }
        return -1;
    }

    eng::Engine engine;
    // This fixture's own copy of the settings, which tests alter before handing it over.
    scenes::ServicesConfig services;
};

TEST_F(FirstSceneTest, FreshInstallShowsThePopupFrozenAndAcceptStartsTheGameTwoSecondsLater) {
    // An old value is planted so that the 0 expected after the popup appears must have been
    // written by the game.
    engine.prefs().SetFloat("gamecompleted", 3.0f);
    Start();
    Steps(1);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_EQ(engine.prefs().GetFloat("gamecompleted", -1.0f), 0.0f);
    // These 300 frames pass with the time scale at 0, so a timer on game time makes no progress
    // and only the answer can move the game on.
    Seconds(5.0);
    EXPECT_EQ(engine.activeSceneIndex(), scenes::kFirstScene) << "the game waits for the answer";
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 0);

    ASSERT_TRUE(Press("AcceptBtn"));
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(engine.time().timeScale, 1.0);
    // Compares the stored value together with its type: it has to be the integer 0, not a text or
    // a float.
    EXPECT_EQ(engine.prefs().Get("npa"), std::optional<eng::PrefValue>(eng::PrefValue(0)));
    EXPECT_EQ(engine.prefs().GetInt("isConsentBox", 0), 1);
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1);
    EXPECT_EQ(sdk::Analytics::checksStarted(), 1);
    EXPECT_TRUE(engine.Find("Loadingpanel"));
    // Press has already stepped one frame of the 2 seconds, so of 120 frames about 119 are left,
    // plus a little for the load.
    int frames = FramesUntilLevelScene();
    // 2 s of game time, then the background load takes its frame.
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 123);
}

// Cancel is a valid answer, and now one the ads hear: every request asks for ads that
// are not personalised.
TEST_F(FirstSceneTest, CancelMakesEveryRecordedRequestNonPersonalised) {
    Start();
    Steps(1);
    ASSERT_TRUE(Press("CancelBtn"));
    EXPECT_EQ(engine.prefs().GetInt("npa", -1), 1);
    ASSERT_GT(FramesUntilLevelScene(), 0);
    // Gives the ads time to be requested and loaded in the level scene before the facade is
    // examined.
    Seconds(3.0);
    VarnelSDK* facade = VarnelSDK::Instance();
    ASSERT_NE(facade->adMediation(), nullptr);
    EXPECT_EQ(facade->adMediation()->NPA, "1");
    facade->ShowMREC();
    Seconds(2.0);
    const auto& reqs = sdk::AdNetwork::Requests();
    // Without this minimum the loop below would pass on an empty list.
    ASSERT_GE(reqs.size(), 3u) << "interstitial, rewarded and the MREC";
    // A request with no npa entry fails as well, because at() throws for a missing key.
    for (const auto& r : reqs) EXPECT_EQ(r.extras.at("npa"), "1") << sdk::AdFormatName(r.format);
    EXPECT_TRUE(facade->isRewardAdLoaded());
}

// The back key on the consent question is its cancel; on the loading panel after the
// answer it does nothing, and the level scene comes as it would.
TEST_F(FirstSceneTest, BackOnTheConsentQuestionCancelsAndOnTheLoadingPanelDoesNothing) {
    Start();
    Steps(1);
    ASSERT_TRUE(PopupShown());
    // The key is only queued here; the next step handles it.
    engine.QueueKey(eng::KeyEscape);
    Steps(1);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(engine.prefs().GetInt("npa", -1), 1);
    EXPECT_EQ(engine.prefs().GetInt("isConsentBox", 0), 1);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1);

    // Handled in the first step of the wait below, while the loading panel is up.
    engine.QueueKey(eng::KeyEscape);
    int frames = FramesUntilLevelScene();
    EXPECT_GE(frames, 118);
    EXPECT_LE(frames, 123);
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1) << "the services start once";
    // The key must not fall through to leaving the game either.
    EXPECT_FALSE(engine.quitRequested);
}

TEST_F(FirstSceneTest, AStoredAnswerSkipsThePopupAndKeepsIt) {
    engine.prefs().SetString("npa", "1");
    engine.prefs().SetInt("npa", 1);
    Start();
    // The whole wait is counted from the scene load, since no popup has to be answered first.
    int frames = FramesUntilLevelScene();
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 123);
    // The popup may be missing or merely inactive; both count as not shown, so it is looked up
    // before its state is read.
    EXPECT_FALSE(engine.FindIncludingInactive("GDPR_Popup") && engine.FindIncludingInactive("GDPR_Popup")->activeSelf());
    EXPECT_EQ(engine.prefs().GetInt("npa", -1), 1);
    EXPECT_FALSE(engine.prefs().HasKey("isConsentBox")) << "only an answer to the popup writes it";
}

TEST_F(FirstSceneTest, AStoredAnswerTheGameNeverWritesIsNoAnswerAskedAgainWithAWarning) {
    // Each case plants one value under the npa key: an integer out of range, or a value of the
    // wrong type.
    struct Case {
        const char* what;
        std::function<void(eng::PrefStore&)> store;
    };
    const Case cases[] = {
        {"an integer 7", [](eng::PrefStore& p) { p.SetInt("npa", 7); }},
        {"the integer -1 written out", [](eng::PrefStore& p) { p.SetInt("npa", -1); }},
        {"a text", [](eng::PrefStore& p) { p.SetString("npa", "yes"); }},
        {"a float", [](eng::PrefStore& p) { p.SetFloat("npa", 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own engine and so its own preferences. The fixture's helpers act on
        // the fixture's engine, which is why the steps and clicks are written out here.
        eng::Engine e;
        c.store(e.prefs());
        scenes::UseServicesConfig(services);
        scenes::RegisterScenes(e);
        e.LoadSceneImmediate(scenes::kFirstScene);
        e.Step(kDt);
        bool warned = false;
        // The lines are searched one by one because the level matters too: the text must have been
        // logged as a warning.
        for (const auto& l : e.log().Lines())
            warned = warned || (l.level == eng::LogLevel::Warning && l.text.find("is not one the game writes: asking again") != std::string::npos);
        EXPECT_TRUE(warned);
        EXPECT_TRUE(e.FindIncludingInactive("GDPR_Popup")->activeSelf());
        // This holds in the later rounds too, although the earlier ones started the ads: the count
        // begins again with each engine.
        EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 0) << "no ad is asked for until the player answers";
        EXPECT_EQ(StoredNpaChoice(), "1") << "unanswered, ads would not be personalised";
        e.ui().FindButton("AcceptBtn")->Click();
        // Five seconds cover the 2-second panel and leave time for the level scene to request its
        // ads.
        for (int i = 0; i < 60 * 5; ++i) e.Step(kDt);
        // The answer has replaced the unusable value.
        EXPECT_EQ(e.prefs().GetInt("npa", -1), 0);
        ASSERT_FALSE(sdk::AdNetwork::Requests().empty());
        for (const auto& r : sdk::AdNetwork::Requests()) EXPECT_EQ(r.extras.at("npa"), "0");
    }
}

TEST_F(FirstSceneTest, AnAnswerInTheServicesFormIsRememberedAtTheNextStart) {
    // Both answers are tried, since a refusal has to be remembered just as a consent is.
    for (bool consent : {false, true}) {
        SCOPED_TRACE(consent ? "Consent" : "Do not consent");
        services.useConsentService = true;
        services.consent.eea = true;
        // Carries the preferences from the first engine to the next, so it has to outlive the
        // inner block.
        std::map<std::string, eng::PrefValue> saved;
        {
            eng::Engine first;
            scenes::UseServicesConfig(services);
            scenes::RegisterScenes(first);
            first.LoadSceneImmediate(scenes::kFirstScene);
            for (int i = 0; i < 4; ++i) first.Step(kDt);
            ASSERT_TRUE(sdk::ConsentService::formShown());
            first.ui().FindButton(consent ? "ConsentFormConsent" : "ConsentFormDoNotConsent")->Click();
            // Three seconds are 180 frames, enough for the 2-second panel and the scene load.
            for (int i = 0; i < 60 * 3; ++i) first.Step(kDt);
            ASSERT_EQ(first.activeSceneIndex(), scenes::kLevelScene);
            saved = first.prefs().All();
        }
        // The next start, on the same save.
        eng::Engine next;
        // Copies each value with its type. This matters because a stored answer of the wrong type
        // is treated as no answer and asked again.
        for (const auto& [k, v] : saved) next.prefs().Set(k, v);
        scenes::UseServicesConfig(services);
        scenes::RegisterScenes(next);
        next.LoadSceneImmediate(scenes::kFirstScene);
        for (int i = 0; i < 4; ++i) next.Step(kDt);
        EXPECT_FALSE(sdk::ConsentService::formShown()) << "asked once";
        // The ads have started within these four frames, with nobody pressing a button.
        EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1);
        for (int i = 0; i < 60 * 5; ++i) next.Step(kDt);
        EXPECT_EQ(next.activeSceneIndex(), scenes::kLevelScene);
        ASSERT_FALSE(sdk::AdNetwork::Requests().empty());
        for (const auto& r : sdk::AdNetwork::Requests()) EXPECT_EQ(r.extras.at("npa"), consent ? "0" : "1");
    }
}

TEST_F(FirstSceneTest, TheSettingsAskAgainAndTheNewAnswerReachesEveryLaterRequest) {
    // A stored answer skips the popup, so the test reaches the level scene with personalised ads
    // allowed.
    engine.prefs().SetInt("npa", 0);
    Start();
    ASSERT_GT(FramesUntilLevelScene(), 0);
    Seconds(3.0);
    VarnelSDK* facade = VarnelSDK::Instance();
    ASSERT_TRUE(facade->isRewardAdLoaded());
    ASSERT_TRUE(Press("SettingsBtn"));
    // Lets the settings panel finish opening before the next button is pressed.
    Seconds(0.3);
    ASSERT_TRUE(Press("PrivacyBtn"));
    ASSERT_TRUE(Press("ConsentBtn"));
    ASSERT_NE(engine.Find("ConsentQuestion"), nullptr);
    EXPECT_EQ(engine.Find("ConsentCurrentAnswer")->GetComponent<eng::Text>()->text, "Now: ads that suit you");
    // Leaving without an answer keeps the one given.
    ASSERT_TRUE(Press("ConsentKeepBtn"));
    // Both places are checked, the stored preference and the value the running ad code uses,
    // because an answer has to change the two together.
    EXPECT_EQ(engine.prefs().GetInt("npa", -1), 0);
    EXPECT_EQ(facade->adMediation()->NPA, "0");

    // Marks where the requests made under the old answer end; everything from this index on must
    // carry the new one.
    const std::size_t before = sdk::AdNetwork::Requests().size();
    ASSERT_TRUE(Press("ConsentBtn"));
    ASSERT_TRUE(Press("ConsentRefuseBtn"));
    EXPECT_EQ(engine.Find("ConsentQuestion"), nullptr);
    EXPECT_EQ(engine.prefs().GetInt("npa", -1), 1);
    EXPECT_EQ(facade->adMediation()->NPA, "1");
    // Back to play (loads wait while the game is paused).
    ASSERT_TRUE(Press("PrivacyOkBtn"));
    ASSERT_TRUE(Press("SettingCloseBtn"));
    Seconds(3.0);
    // The ads loaded under the old answer are asked for again under the new one.
    const auto reqs = sdk::AdNetwork::Requests();
    // At least two new requests are expected although no ad was shown, which proves that the
    // loaded ads were replaced.
    ASSERT_GE(reqs.size(), before + 2);
    for (std::size_t i = before; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].extras.at("npa"), "1") << sdk::AdFormatName(reqs[i].format);
    EXPECT_TRUE(facade->isRewardAdLoaded());
    facade->ShowMREC();
    Seconds(2.0);
    // The request for the MREC just shown must carry the new answer as well.
    EXPECT_EQ(sdk::AdNetwork::Requests().back().extras.at("npa"), "1");
    // And at the next start it is the stored answer.
    EXPECT_EQ(StoredConsentAnswer(), ConsentAnswer::NonPersonalised);
}

TEST_F(FirstSceneTest, ThePrivacyButtonOpensTheConfiguredAddress) {
    Start();
    Steps(1);
    ASSERT_TRUE(Press("PrivacyPolicyBtn"));
    ASSERT_EQ(engine.openedUrls.size(), 1u);
    // Compared with the configured value, so the test still holds when the address is changed.
    EXPECT_EQ(engine.openedUrls[0], services.ads.privacyPolicyUrl);
    EXPECT_TRUE(PopupShown()) << "reading the policy is not an answer";
}

// Covers an error in each of the service's two stages with no answer stored, and one with an
// answer stored, where the service must not be used at all.
TEST_F(FirstSceneTest, ServiceErrorsFallBackToTheOwnPopupOrStartWithAStoredAnswer) {
    struct Case {
        const char* what;
        const char* updateError;
        const char* formError;
        bool answered;
    };
    const Case cases[] = {
        {"update fails", "Consent info update timed out.", "", false},
        {"form fails", "", "The form could not be loaded.", false},
        {"update fails, answer stored", "Consent info update timed out.", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Engine e;
        services.useConsentService = true;
        services.consent.eea = true;
        // Both errors are set in every round because services is shared by the cases, and an error
        // from the round before would otherwise remain.
        services.consent.updateError = c.updateError;
        services.consent.formError = c.formError;
        if (c.answered) e.prefs().SetInt("npa", 0);
        scenes::UseServicesConfig(services);
        scenes::RegisterScenes(e);
        e.LoadSceneImmediate(scenes::kFirstScene);
        for (int i = 0; i < 6; ++i) e.Step(kDt);
        // The error this case set up is the one to look for in the log.
        const std::string error = *c.updateError ? c.updateError : c.formError;
        eng::GameObject* popup = e.FindIncludingInactive("GDPR_Popup");
        // The own popup stands in for the failed service, but only when no answer is stored.
        EXPECT_EQ(popup->activeSelf(), !c.answered);
        EXPECT_EQ(sdk::AdNetwork::initializeCalls(), c.answered ? 1 : 0);
        // An answer given before is remembered: the service is not asked again.
        EXPECT_EQ(sdk::ConsentService::updates(), c.answered ? 0 : 1);
        // With a stored answer the configured error never occurs, since the service is not called,
        // so the log must not hold it.
        EXPECT_EQ(e.log().Contains(error), !c.answered);
        // No request was sent in that case, so there are no parameters to check.
        if (c.answered) continue;
        sdk::ConsentRequestParameters sent = sdk::ConsentService::lastRequest();
        EXPECT_FALSE(sent.tagForUnderAgeOfConsent);
        // The region sent is a debug setting for the listed test devices. That is how the form can
        // still appear on other devices when the service is set to the region that needs it.
        EXPECT_EQ(sent.debugSettings.geography, sdk::DebugGeography::NotEEA);
        EXPECT_EQ(sent.debugSettings.testDeviceHashedIds, services.ads.consentTestDevices);
    }
}

TEST_F(FirstSceneTest, ServiceFormInTheRegionThatNeedsItThenTheGameStartsOnTheNextFrame) {
    services.useConsentService = true;
    services.consent.eea = true;
    Start();
    // Four frames are enough for the update and the form at the one-frame delay set in SetUp.
    Steps(4);
    ASSERT_TRUE(sdk::ConsentService::formShown());
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 0);
    ASSERT_TRUE(Press("ConsentFormDoNotConsent"));
    Steps(3);
    // The status is Obtained after a refusal too: it says that the question was answered, not how.
    // The answer itself is checked below with personalisedAllowed.
    EXPECT_TRUE(engine.log().Contains("VL>> Consent Status: Obtained"));
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1);
    EXPECT_FALSE(sdk::ConsentService::personalisedAllowed());
    EXPECT_GT(FramesUntilLevelScene(), 0);
    Seconds(3.0);
    ASSERT_FALSE(sdk::AdNetwork::Requests().empty());
    for (const auto& r : sdk::AdNetwork::Requests()) EXPECT_EQ(r.extras.at("npa"), "1") << "the form's no counts";
}

TEST_F(FirstSceneTest, ServiceOnATestDeviceOutsideTheRegionNeedsNoForm) {
    services.useConsentService = true;
    services.consent.eea = true;
    // The device is now one of the listed test devices, so the NotEEA debug region applies to it
    // and overrides the eea setting above.
    services.consent.deviceId = services.ads.consentTestDevices.at(0);
    Start();
    Steps(6);
    EXPECT_FALSE(sdk::ConsentService::formShown());
    EXPECT_TRUE(engine.log().Contains("VL>> Consent Status: NotRequired"));
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 1);
}

TEST_F(FirstSceneTest, IdentifierEventsComeDueInTheLevelScene14To16SecondsAfterStartUp) {
    // A stored answer lets the services start at once, so the times below count from the scene
    // load.
    engine.prefs().SetInt("npa", 0);
    Start();
    // Steps to just before the earliest event at 14 seconds. None may have been logged yet.
    Seconds(13.5);
    for (const auto& name : sdk::Analytics::EventNames()) EXPECT_EQ(name.rfind("admob_", 0), std::string::npos) << name;
    // This reaches 16.5 seconds, just past the last event at 16.
    Seconds(3.0);
    std::vector<std::string> ids;
    for (const auto& name : sdk::Analytics::EventNames())
        if (name.rfind("admob_", 0) == 0) ids.push_back(name);
    const DataCountainer& live = services.ads.ids;
    // Comparing the whole list also fixes the order, banner, interstitial and rewarded, and that
    // each event came once.
    EXPECT_EQ(ids, (std::vector<std::string>{"admob_banner_" + live.bannerAdmobID + "0", "admob_inter_" + live.interAdmobID + "0",
                                             "admob_reward_" + live.rewardAdmobID + "0"}));
}

TEST_F(FirstSceneTest, LoadingTheFirstSceneAgainKeepsOneFacadeAndStartsTheServicesAgain) {
    engine.prefs().SetInt("npa", 0);
    Start();
    ASSERT_GT(FramesUntilLevelScene(), 0);
    VarnelSDK* first = VarnelSDK::Instance();
    // Unlike the immediate load in Start, this one needs frames to take effect, hence the steps
    // that follow.
    engine.LoadScene(scenes::kFirstScene);
    Steps(3);
    EXPECT_EQ(engine.FindObjectsOfType<VarnelSDK>().size(), 1u);
    // The facade from the first load must be the one that stays, so pointers to it remain valid
    // after the reload.
    EXPECT_EQ(VarnelSDK::Instance(), first);
    EXPECT_NE(first->adMediation(), nullptr);
    // One start for each load of the scene.
    EXPECT_EQ(sdk::AdNetwork::initializeCalls(), 2);
    EXPECT_EQ(sdk::Analytics::checksStarted(), 2);
}

TEST_F(FirstSceneTest, TheTestPanelOpensOnTheDeveloperKeyAndDrivesAnInterstitial) {
    engine.prefs().SetInt("npa", 0);
    Start();
    ASSERT_GT(FramesUntilLevelScene(), 0);
    Seconds(2.0);
    engine.QueueKey('a');
    Steps(1);
    ASSERT_TRUE(engine.Find("Sample"));
    ASSERT_TRUE(Press("ShowInter"));
    Steps(2);
    ASSERT_NE(sdk::AdNetwork::OpenAd(), nullptr);
    // The open ad freezes the game.
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_TRUE(engine.Find("AdOverlay"));
    // Back does nothing while the ad may not be closed, and closes it once it may.
    engine.QueueKey(eng::KeyEscape);
    Steps(2);
    // The level scene must not answer the same key with its exit popup.
    EXPECT_FALSE(engine.Find("Exit_PopUp"));
    EXPECT_NE(sdk::AdNetwork::OpenAd(), nullptr);
    // The time scale is 0 here, so the ad's waiting time has to run on unscaled time. The extra
    // 0.1 s puts the key press clearly past the limit.
    Seconds(services.network.of(sdk::AdFormat::Interstitial).closeAfter + 0.1);
    engine.QueueKey(eng::KeyEscape);
    Steps(2);
    EXPECT_EQ(sdk::AdNetwork::OpenAd(), nullptr);
    EXPECT_FALSE(engine.Find("Exit_PopUp"));
    // Closing the ad also sets the game running again.
    EXPECT_EQ(engine.time().timeScale, 1.0);
    // The same key closes the panel it opened.
    engine.QueueKey('a');
    Steps(1);
    EXPECT_FALSE(engine.Find("Sample"));
}

}  // namespace

}  // namespace loading_test
