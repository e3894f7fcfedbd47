// The mediation layer over the simulated network: the start-up sequence and its timings,
// the unit-id rule, banners and medium rectangles, the full-screen kinds with their pause,
// reload and reward, the consent answer on every request, and the bounded retries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/AdMediation.h"
#include "ads/VarnelSDK.h"
#include "engine/Engine.h"
#include "engine/Statics.h"
#include "engine/Ui.h"
#include "sdk/AdNetwork.h"

namespace ad_mediation_test {

namespace {

// One frame at 60 a second. Waits are turned into whole frames of this length, and timing
// tolerances are written as multiples of it.
constexpr double kDt = 1.0 / 60.0;
using sdk::AdFormat;

// An engine with a simulated network and one object carrying both the mediation and its facade.
// Tests drive the two, step the engine and then read the network's request list, the log and the
// UI.
class MediationTest : public ::testing::Test {
protected:
    explicit MediationTest(bool development = false) : engine(Config(development)) {}
    // Static because it runs in the constructor's initialiser list, before the engine member
    // exists.
    static eng::EngineConfig Config(bool development) {
        eng::EngineConfig c;
        c.developmentBuild = development;
        return c;
    }

    void SetUp() override {
        sdk::AdNetworkConfig net;
        net.initLatency = 0.2;
        // A fill rate of 1 and a fixed latency take chance out: a load is answered with an ad
        // after 0.5 s unless a test changes the settings or goes offline.
        for (auto& f : net.formats) {
            f.fillRate = 1.0;
            f.latency = 0.5;
        }
        net.of(AdFormat::Interstitial).closeAfter = 3.0;
        // Closable from 2 s but rewarded from 4 s. The gap is what lets a test close a rewarded ad
        // before it has paid.
        net.of(AdFormat::Rewarded).closeAfter = 2.0;
        net.of(AdFormat::Rewarded).rewardAt = 4.0;
        Network(net);
        eng::GameObject* obj = engine.CreateObject("VarnelSDK");
        // Inactive until both components and the live ids are in place, so nothing that runs on
        // activation can meet a half-built object.
        obj->SetActive(false);
        m = obj->AddComponent<AdMediation>();
        facade = obj->AddComponent<VarnelSDK>();
        // A different text for each kind, so a request's adUnitId tells which field it was taken
        // from.
        facade->commonIds.bannerAdmobID = "live-banner";
        facade->commonIds.mrecAdmobID = "live-mrec";
        facade->commonIds.interAdmobID = "live-inter";
        facade->commonIds.rewardAdmobID = "live-reward";
        facade->commonIds.appOpenAdmobID = "live-open";
        facade->commonIds.rewardedInterAdmobID = "live-rinter";
        obj->SetActive(true);
        rewards = 0;
        // Besides counting, it keeps the time scale at the moment of the raise: 0 means the reward
        // came while the ad still paused the game, 1 that the game was already running again.
        facade->OnRewardAdReward.AddListener([this] {
            ++rewards;
            scaleAtReward = eng::Time::timeScale();
        });
    }

    static void Network(const sdk::AdNetworkConfig& c) { sdk::AdNetwork::Configure(c); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Adding 0.5 rounds to the nearest frame. Without it a quotient just under a whole number,
    // such as 119.999 for 2 s, would lose a frame.
    void Seconds(double s) { Steps(static_cast<int>(s / kDt + 0.5)); }

    // Initialised, with the start-up interstitial and rewarded loads answered.
    void StartUp() {
        // Two seconds cover 0.2 s of initialisation, the rewarded load 0.5 s after it and its 0.5
        // s answer, about 1.2 s, with room for the queued steps between.
        m->Init();
        Seconds(2.0);
    }

    // Keeps the log lines that begin with "VL>> " and cuts off those five characters. Lines
    // without the prefix are not seen here.
    std::vector<std::string> Status() {
        std::vector<std::string> out;
        for (const auto& l : engine.log().Lines())
            if (l.text.rfind("VL>> ", 0) == 0) out.push_back(l.text.substr(5));
        return out;
    }
    // Compares whole lines, trailing spaces included, and searches everything the log holds, so a
    // match does not tell when the line was written.
    bool Logged(const std::string& s) {
        auto st = Status();
        return std::find(st.begin(), st.end(), s) != st.end();
    }
    // The list grows through a test, so the checks compare totals: 1 after the start-up load, 2
    // after a reload.
    static int RequestsOf(AdFormat f) {
        int n = 0;
        for (const auto& r : sdk::AdNetwork::Requests()) n += r.format == f;
        return n;
    }
    // Until the open ad's close button shows, then press it.
    void WatchAndClose(double seconds) {
        Seconds(seconds);
        // CloseOpenAd refuses while the ad is not yet closable, so `seconds` has to reach past the
        // format's closeAfter. An ASSERT in a helper leaves the helper and not the calling test.
        ASSERT_TRUE(sdk::AdNetwork::CloseOpenAd());
        // Two updates: the first runs the close handler, the second sends the reload which that
        // handler queued.
        Steps(2);
    }

    eng::Engine engine;
    AdMediation* m = nullptr;
    VarnelSDK* facade = nullptr;
    int rewards = 0;
    // A value no time scale takes, so "never raised" cannot be mistaken for "raised while paused".
    float scaleAtReward = -1.0f;
};

class MediationDevTest : public MediationTest {
protected:
    // TEST_F needs a default constructor, so the build is chosen through a subclass.
    MediationDevTest() : MediationTest(true) {}
};

TEST_F(MediationTest, StartUpLogsAdaptersThenLoadsOneInterstitialAndOneRewardedAtQuarterSecondSteps) {
    // Starts from the current settings to keep the fixture's latencies, changes the adapters and
    // hands the whole set back. The copy has no effect until Network is called.
    sdk::AdNetworkConfig net = sdk::AdNetwork::CurrentConfig();
    net.adapters = {{"Alpha", sdk::AdapterState::Ready, "Ready"}, {"Beta", sdk::AdapterState::NotReady, "Timeout"}};
    Network(net);
    // Set before Init, which passes them on to the network's request configuration and takes the
    // facade's ids into dataContainer before it returns.
    m->testDeviceIds = {"0000000000000000000000000000AD01", "0000000000000000000000000000AD02"};
    m->Init();
    EXPECT_TRUE(sdk::AdNetwork::raiseAdEventsOnMainThread());
    EXPECT_EQ(sdk::AdNetwork::GetRequestConfiguration().testDeviceIds, m->testDeviceIds);
    EXPECT_EQ(m->dataContainer, facade->commonIds);

    // Find the frame the adapter lines appear in: the executor update after the answer.
    double initAt = -1;
    // Gives up after 60 frames, one second. initAt then stays at -1 and the assertion after the
    // loop fails.
    for (int i = 0; i < 60 && initAt < 0; ++i) {
        engine.Step(kDt);
        if (Logged("Adapter Staus Map Size 2")) initAt = engine.time().time;
    }
    ASSERT_GT(initAt, 0.2) << "initialisation answers after its latency";
    EXPECT_LT(initAt, 0.2 + 3 * kDt);
    EXPECT_TRUE(Logged("Adapter: Initilized Alpha"));
    EXPECT_TRUE(Logged("Adapter: Not Ready Beta"));

    Seconds(1.5);
    ASSERT_EQ(RequestsOf(AdFormat::Interstitial), 1);
    ASSERT_EQ(RequestsOf(AdFormat::Rewarded), 1);
    const auto& reqs = sdk::AdNetwork::Requests();
    // The routine's load is queued: the network sees it one executor update later.
    EXPECT_NEAR(reqs[0].gameTime - initAt, 0.25 + kDt, 1.5 * kDt);
    // Expected about 0.517 s after the adapter lines. The tolerance of 1.5 frames is 0.025 s, far
    // less than the quarter second between the two loads, so one cannot pass for the other.
    EXPECT_NEAR(reqs[1].gameTime - initAt, 0.50 + kDt, 1.5 * kDt);
    EXPECT_EQ(reqs[0].adUnitId, "live-inter");
    EXPECT_TRUE(m->IsIntersitialLoadedAdmob);
    EXPECT_TRUE(m->IsRewardAdLoadedAdmob);
    EXPECT_TRUE(facade->isRewardAdLoaded());
    Seconds(5.0);
    EXPECT_EQ(sdk::AdNetwork::Requests().size(), 2u) << "nothing repeats the start-up loads";
}

// A second set-up clears what is loaded; the start-up loads that follow it must be able
// to fill it again, or every later offer finds no rewarded ad.
TEST_F(MediationTest, ASecondSetUpLoadsTheFullScreenKindsAgain) {
    StartUp();
    ASSERT_TRUE(facade->isRewardAdLoaded());
    m->Init();
    // Checked before any step: Init drops the loaded ad itself, not in a queued update.
    EXPECT_FALSE(facade->isRewardAdLoaded());
    Seconds(2.0);
    EXPECT_TRUE(facade->isRewardAdLoaded());
    EXPECT_TRUE(m->IsIntersitialLoadedAdmob);
    // One request from each set-up. A request guard left standing from the first would keep this
    // at 1.
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 2);
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 2);
    // Showing the ad proves that the slot holds a usable one and not just a flag that says so.
    facade->ShowRewardedAd();
    Steps(3);
    EXPECT_NE(sdk::AdNetwork::OpenAd(), nullptr);
}

TEST_F(MediationDevTest, DevelopmentBuildUsesTestUnitsAndStillSkipsKindsWithoutALiveId) {
    // Cleared before Init, because that is where the mediation takes over the facade's ids.
    facade->commonIds.rewardAdmobID.clear();
    StartUp();
    // The interstitial's request alone. The rewarded test id is still filled in, but the live id
    // decides whether a kind is loaded at all.
    ASSERT_EQ(sdk::AdNetwork::Requests().size(), 1u);
    EXPECT_EQ(sdk::AdNetwork::Requests()[0].adUnitId, facade->commonIds.InterAdmobTestID);
    EXPECT_TRUE(sdk::AdNetwork::Requests()[0].testAd);
    // The rewarded guard stays set: asking again does nothing either.
    EXPECT_TRUE(m->isRewardedAdRequested);
    facade->LoadRewardedAd();
    Seconds(1.0);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 0);

    // Showing a medium rectangle that is not loaded requests it, which is how this test gets its
    // request.
    m->ShowMrecAdAdmob();
    Seconds(1.0);
    ASSERT_EQ(RequestsOf(AdFormat::Mrec), 1);
    EXPECT_EQ(sdk::AdNetwork::Requests().back().adUnitId, facade->commonIds.BannerAdmobTestID);
}

TEST_F(MediationDevTest, EmptyLiveIdsLoadNothingAtAll) {
    // A fresh container still has its six test ids, so it is the empty live ids that keep the list
    // of requests empty, even in a development build.
    facade->commonIds = DataCountainer{};
    StartUp();
    m->RequestBannerAd();
    m->ShowMrecAdAdmob();
    m->LoadAppOpen();
    Seconds(1.0);
    EXPECT_TRUE(sdk::AdNetwork::Requests().empty());
}

TEST_F(MediationTest, EveryRequestCarriesTheStoredConsentAnswer) {
    struct Case {
        const char* what;
        int storedInt;        // -100: not stored as an integer
        const char* storedText;  // nullptr: not stored as text
        const char* npa;
    };
    // Anything but what the game writes is no answer, and no answer asks for ads that are
    // not personalised.
    const Case cases[] = {
        {"an empty text", -100, nullptr, "1"},
        {"accepted: text then integer 0", 0, "0", "0"},
        {"cancelled: text then integer 1", 1, "1", "1"},
        {"only the text 1", -100, "1", "1"},
        {"only the text 0", -100, "0", "0"},
        {"an integer the game never writes", 7, nullptr, "1"},
        {"the unanswered default written out", -1, nullptr, "1"},
        {"a text the game never writes", -100, "yes", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one engine and its preferences, so an empty text first overwrites the
        // answer of the case before.
        engine.prefs().SetString("npa", "");
        if (c.storedText) engine.prefs().SetString("npa", c.storedText);
        if (c.storedInt != -100) engine.prefs().SetInt("npa", c.storedInt);
        std::size_t before = sdk::AdNetwork::Requests().size();
        // The guards are still set from the previous round. Cleared by hand, they let the three
        // kinds be requested again.
        m->isIntersitialRequested = m->isRewardedAdRequested = m->isRequestedBannerAdmob = false;
        m->Init();
        m->RequestBannerAd();
        Seconds(1.5);
        const auto& reqs = sdk::AdNetwork::Requests();
        // Without a new request the loop below would have nothing to check and the case would pass
        // without testing anything.
        ASSERT_GT(reqs.size(), before);
        // Starts at `before`, so the requests of earlier cases, which carried other answers, are
        // left out. at() throws when the key is missing, which fails the test as well.
        for (std::size_t i = before; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].extras.at("npa"), c.npa) << i;
        // Removes the view so that the next case's banner request has to load a new one.
        m->DestroyBannerAd();
    }
}

TEST_F(MediationTest, TwoBannerRequestsMakeOneViewAndAMovedBannerIsRebuilt) {
    StartUp();
    m->RequestBannerAd();
    m->RequestBannerAd();
    Seconds(1.0);
    EXPECT_EQ(sdk::AdNetwork::Banners().size(), 1u);
    auto status = Status();
    // Both calls write this line, so it does not count views. The banner list and the single
    // request show that the second call built nothing.
    EXPECT_EQ(std::count(status.begin(), status.end(), "Creating banner view"), 2);
    EXPECT_EQ(RequestsOf(AdFormat::Banner), 1);
    ASSERT_TRUE(m->IsBannerLoadedAdmob);
    EXPECT_TRUE(m->isBannerAdmobShowed);
    EXPECT_TRUE(m->bannerView->visible()) << "a loaded banner shows itself";
    EXPECT_EQ(m->AdSizeBanner, sdk::AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(360));
    Steps(1);
    // FindIncludingInactive, because the pointer is kept and looked at again after the strip has
    // been hidden.
    eng::GameObject* strip = engine.FindIncludingInactive("AdBanner");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->activeInHierarchy()) << "the player sees the strip";

    m->HideBannerAdAdmob();
    // The strip's own state is read one step after a show or hide, while the view's visible() is
    // checked without waiting.
    Steps(1);
    EXPECT_FALSE(strip->activeInHierarchy());
    m->ShowBannerAdAdmob();
    EXPECT_EQ(RequestsOf(AdFormat::Banner), 1) << "same place: shown again, not reloaded";
    EXPECT_TRUE(m->bannerView->visible());

    m->adPosition = sdk::AdPosition::Bottom;
    // Show compares the wanted place with the one the banner was loaded for. They differ now, so
    // it loads a second banner instead of showing the old one.
    m->ShowBannerAdAdmob();
    Seconds(1.0);
    EXPECT_EQ(RequestsOf(AdFormat::Banner), 2);
    EXPECT_EQ(m->bannerView->position(), sdk::AdPosition::Bottom);
    EXPECT_EQ(m->LoadedBannerPosition, sdk::AdPosition::Bottom);
}

TEST_F(MediationTest, OfflineTheBannerGivesUpAfterOneFailureAndTheMrecBacksOff) {
    StartUp();
    // Switched off after StartUp, so the interstitial and rewarded loads are already answered and
    // cannot mix into the counts.
    engine.internetReachability = eng::Reachability::NotReachable;
    m->RequestBannerAd();
    facade->ShowMREC();
    Seconds(1.0);
    EXPECT_TRUE(Logged("Banner ad failed to load with error: Network error: the device is offline."));
    // The failure drops the view and clears the guard, so a later call can ask again. Nothing does
    // so by itself, unlike the medium rectangle, which has a retry pending.
    EXPECT_EQ(m->bannerView, nullptr);
    EXPECT_FALSE(m->isRequestedBannerAdmob);
    EXPECT_EQ(RequestsOf(AdFormat::Mrec), 1);
    EXPECT_TRUE(m->mrecRetry().pending);
    Seconds(30.0);
    EXPECT_EQ(RequestsOf(AdFormat::Banner), 1) << "no banner retry";
    EXPECT_EQ(RequestsOf(AdFormat::Mrec), 1) << "offline: the retry waits for the network";

    // Back online: the retry goes at once and then backs off 4, 8, ... while it fails.
    sdk::AdNetwork::SetOffline(true);  // the network itself still has nothing
    // Two separate switches: the retry is held by the engine's reachability, while SetOffline
    // makes the network fail what reaches it. Opening the first and not the second lets retries go
    // out and fail.
    engine.internetReachability = eng::Reachability::ViaLocalAreaNetwork;
    Steps(2);
    // The first wait of 2 s ran out long ago during the 30 s offline, so the held retry leaves at
    // once.
    EXPECT_EQ(RequestsOf(AdFormat::Mrec), 2);
    Seconds(3.0);
    EXPECT_EQ(RequestsOf(AdFormat::Mrec), 2) << "the second wait is 4 s";
    Seconds(2.0);
    // Five seconds after the second request: enough for the 4 s wait and up to half a second for
    // the failed answer before it.
    EXPECT_EQ(RequestsOf(AdFormat::Mrec), 3);
    Seconds(200.0);
    int n = RequestsOf(AdFormat::Mrec);
    // The five waits add up to 176 s and fit into the 200. A sixth would need another 60 s, 236 in
    // all, so five more requests is the most.
    EXPECT_LE(n, 3 + 5) << "8, 16, 32, 60, 60 s: a handful, not one a frame";
    EXPECT_GE(n, 3 + 4);
}

TEST_F(MediationTest, AnMrecHiddenBeforeItLoadsStaysHiddenUntilShown) {
    StartUp();
    facade->ShowMREC();  // not loaded: requests it
    // Hiding does not cancel the load. It leaves MrecHideCalled set, so the ad still arrives but
    // does not show itself, and the next ShowMREC clears the flag.
    facade->HideMREC();
    Seconds(1.0);
    ASSERT_TRUE(m->IsLoadedMrecAdmob);
    EXPECT_FALSE(m->isMrecAdmobShowed);
    EXPECT_FALSE(m->mrecViewAdmob->visible());
    facade->ShowMREC();
    EXPECT_FALSE(m->MrecHideCalled);
    EXPECT_TRUE(m->isMrecAdmobShowed);
    EXPECT_TRUE(m->mrecViewAdmob->visible());
    Steps(1);
    EXPECT_TRUE(engine.FindIncludingInactive("AdMrec")->activeInHierarchy());
    EXPECT_TRUE(Logged("MRec Ad Impression Recorded"));
}

TEST_F(MediationTest, InterstitialPausesTheGameWhileOpenAndLoadsTheNextOnClose) {
    StartUp();
    ASSERT_TRUE(m->IsIntersitialLoadedAdmob);
    facade->ShowInterstitial();
    EXPECT_TRUE(Logged("Normal Admob interstitial shown"));
    // The open, impression and paid handlers run in the executor's updates, so the pause is not
    // yet there when ShowInterstitial returns.
    Steps(3);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_TRUE(Logged("Interstitial Opened"));
    EXPECT_TRUE(Logged("Interstitial Impression Recorded"));
    EXPECT_TRUE(Logged("Interstitial Paid Event"));
    EXPECT_TRUE(engine.Find("AdOverlay"));
    EXPECT_FALSE(engine.Find("AdCloseButton")) << "not closable before 3 s";
    EXPECT_FALSE(sdk::AdNetwork::CloseOpenAd());
    // Game time stands still at scale 0, so the button can come up after 3 s because the ad counts
    // real time.
    Seconds(3.0);
    ASSERT_TRUE(engine.Find("AdCloseButton"));
    ASSERT_TRUE(engine.ui().FindButton("AdCloseButton")->Click());
    EXPECT_EQ(engine.time().timeScale, 0.0) << "the close handler runs on the executor";
    // This update runs the close handler, which sets the time scale back to 1 and queues the next
    // load.
    Steps(1);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_TRUE(Logged("Interstitial Closed"));
    EXPECT_TRUE(Logged("Loading the interstitial ad."));
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 1) << "the new load starts one executor update later";
    Steps(1);
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 2);
    Seconds(1.0);
    EXPECT_TRUE(m->IsIntersitialLoadedAdmob);
    EXPECT_FALSE(engine.Find("AdOverlay"));
}

TEST_F(MediationTest, InterstitialShowBeforeAnyLoadDoesNothingAndAFailedShowReloadsOnTheNextShow) {
    facade->ShowInterstitial();
    Steps(2);
    // Without Init and without an ad, the show leaves no status line behind.
    EXPECT_TRUE(Status().empty());
    sdk::AdNetworkConfig net = sdk::AdNetwork::CurrentConfig();
    net.of(AdFormat::Interstitial).showFailRate = 1.0;
    Network(net);
    StartUp();
    facade->ShowInterstitial();
    Steps(3);
    EXPECT_TRUE(Logged("Interstitial Failed"));
    // A show that fails must not leave the game paused, since no close would follow to undo it.
    EXPECT_EQ(engine.time().timeScale, 1.0);
    ASSERT_NE(m->interstitialAd, nullptr) << "destroyed, but still in its slot";
    EXPECT_TRUE(m->interstitialAd->destroyed());
    // The slot is not empty but its ad is destroyed. The show has to notice that and load instead
    // of trying the dead ad again.
    facade->ShowInterstitial();
    EXPECT_TRUE(Logged("Inter AD not availble loading another one "));
    Seconds(1.0);
    // The start-up load and the one from the second show. The failed show made no request itself,
    // unlike a failed rewarded show.
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 2);
}

TEST_F(MediationTest, RewardedWatchedToTheEndRaisesTheRewardOnceAnExecutorUpdateLaterWhilePaused) {
    StartUp();
    facade->ShowRewardedAd();
    Steps(3);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_TRUE(Logged("Rewarded Opened"));
    // Reward earned at 4 s of real time: the grant follows on the next executor update.
    for (int i = 0; i < 600 && !sdk::AdNetwork::OpenAd()->rewardEarned(); ++i) engine.Step(kDt);
    ASSERT_TRUE(sdk::AdNetwork::OpenAd()->rewardEarned());
    // Earned in the network but not yet granted: the reward handler waits for the executor, so the
    // listener has heard nothing so far.
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(engine.Find("AdRewardEarned")) << "the viewer is told";
    Steps(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(scaleAtReward, 0.0f) << "the reward comes before the close, still paused";
    EXPECT_TRUE(Logged("Reward Granted"));
    EXPECT_TRUE(m->isRewardSuccess);
    // More than 4 s have passed and closing is allowed from 2 s, so half a second more is plenty.
    // The close must not pay a second time.
    WatchAndClose(0.5);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    // Reset on close, so the next rewarded ad does not begin with the success of this one.
    EXPECT_FALSE(m->isRewardSuccess);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 2) << "closing asks for the next one";
    Seconds(1.0);
    EXPECT_TRUE(facade->isRewardAdLoaded());
}

TEST_F(MediationTest, RewardedClosedEarlyPaysNothingAndReloads) {
    StartUp();
    facade->ShowRewardedAd();
    // At 2.5 s the ad can be closed, from 2 s, but has not paid, which happens at 4 s.
    WatchAndClose(2.5);
    // Runs well past the 4 s mark, so a reward timer that outlived the close would show up in the
    // count.
    Seconds(6.0);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 2);
}

TEST_F(MediationTest, RewardedShowWithNothingLoadedDoesNothingAndLoadWhenLoadedDoesNothing) {
    facade->ShowRewardedAd();
    Steps(5);
    EXPECT_EQ(sdk::AdNetwork::OpenAd(), nullptr);
    StartUp();
    facade->LoadRewardedAd();
    Seconds(1.0);
    // Still the start-up request: a load is ignored while an ad is ready.
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 1);
    sdk::AdNetworkConfig net = sdk::AdNetwork::CurrentConfig();
    // Changed after the ad was loaded and still effective, so the network looks at this rate when
    // the ad is shown.
    net.of(AdFormat::Rewarded).showFailRate = 1.0;
    Network(net);
    facade->ShowRewardedAd();
    Steps(3);
    EXPECT_TRUE(Logged("Rewarded Failed"));
    EXPECT_TRUE(engine.log().Contains("NotRewardedAdAvailbel"));
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 2) << "a failed show asks for the next one";
}

// The start-up loads failing no longer leave the kind unavailable for the whole run.
TEST_F(MediationTest, FailedStartUpLoadsAreRetriedOnABoundedBackOffHeldWhileOffline) {
    sdk::AdNetworkConfig net = sdk::AdNetwork::CurrentConfig();
    net.of(AdFormat::Interstitial).fillRate = 0.0;
    // A single fixed reason makes the logged failure line predictable word for word.
    net.of(AdFormat::Interstitial).failures = {"Nothing to show."};
    net.of(AdFormat::Rewarded).fillRate = 0.0;
    Network(net);
    StartUp();
    EXPECT_TRUE(Logged("Interstitial ad failed to load an ad with error : Code: 3, Domain: sim.ads, Message: Nothing to show."));
    ASSERT_TRUE(m->interstitialRetry().pending);
    // The guard has to fall with the failure, or the retry's own load would be turned away.
    EXPECT_FALSE(m->isIntersitialRequested);
    // 2 s of real time: also while the game is paused.
    engine.setTimeScale(0.0);
    Seconds(2.1);
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 2);
    engine.setTimeScale(1.0);
    Seconds(1.0);
    // delay holds the wait for the next failure, not the one now running. The first failure waited
    // 2 s and raised it to 4; the second is waiting those 4 s and has left 8.
    EXPECT_NEAR(m->interstitialRetry().delay, 8.0, 1e-9) << "2, then 4, then 8";

    engine.internetReachability = eng::Reachability::NotReachable;
    Seconds(120.0);
    // Two requests went out before the device went offline. The limit of 3 leaves room for one at
    // the edge, not for a retry every few seconds.
    int offlineTries = RequestsOf(AdFormat::Interstitial);
    EXPECT_LE(offlineTries, 3) << "offline: no tries";
    // The network has ads again, and the device comes back: a try at once, which fills.
    net.of(AdFormat::Interstitial).fillRate = 1.0;
    net.of(AdFormat::Rewarded).fillRate = 1.0;
    // net is a copy, so the new fill rates count from this call on.
    Network(net);
    engine.internetReachability = eng::Reachability::ViaLocalAreaNetwork;
    // Both waits ran out during the two minutes offline, so the tries leave at once and their 0.5
    // s answers fit into the second.
    Seconds(1.0);
    EXPECT_TRUE(m->IsIntersitialLoadedAdmob);
    EXPECT_TRUE(m->IsRewardAdLoadedAdmob);
    EXPECT_FALSE(m->interstitialRetry().pending);
    EXPECT_NEAR(m->interstitialRetry().delay, AdMediation::kRetryFirst, 1e-9) << "a success starts over";
}

// A game opened offline sends nothing: the start-up loads wait for the network.
TEST_F(MediationTest, OpenedOfflineTheStartUpLoadsWaitForTheNetwork) {
    // Set before Init, so the start-up loads meet a device that is already offline.
    engine.internetReachability = eng::Reachability::NotReachable;
    StartUp();
    Seconds(30.0);
    // Nothing is sent at all, whereas a banner or medium rectangle asked for offline does send one
    // request and gets an error back.
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 0);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 0);
    EXPECT_FALSE(Logged("Interstitial ad failed to load an ad with error : Network error: the device is offline."));
    engine.internetReachability = eng::Reachability::ViaLocalAreaNetwork;
    Seconds(1.0);
    EXPECT_EQ(RequestsOf(AdFormat::Interstitial), 1);
    EXPECT_EQ(RequestsOf(AdFormat::Rewarded), 1);
    EXPECT_TRUE(m->IsIntersitialLoadedAdmob);
    EXPECT_TRUE(m->IsRewardAdLoadedAdmob);
    EXPECT_FALSE(m->interstitialRetry().pending);
}

TEST_F(MediationTest, TheBackOffNeverWaitsLongerThanAMinute) {
    sdk::AdNetworkConfig net = sdk::AdNetwork::CurrentConfig();
    net.of(AdFormat::Rewarded).fillRate = 0.0;
    Network(net);
    StartUp();
    Seconds(600.0);
    // Doubling 32 would give 64; the cap holds it at 60.
    EXPECT_NEAR(m->rewardedRetry().delay, AdMediation::kRetryMost, 1e-9);
    // 2+4+8+16+32 = 62 s, then one a minute: about 10 + 5 tries in 10 minutes.
    int tries = RequestsOf(AdFormat::Rewarded);
    // Worked through: six tries are out by about 65 s, and after that one follows every 60.5 s,
    // the answer's latency included. About eight more fit into the 602 s since Init, 14 in all, in
    // the middle of the range.
    EXPECT_GE(tries, 12);
    EXPECT_LE(tries, 16);
}

TEST_F(MediationTest, RewardedInterstitialPaysDirectlyAndKeepsItsAd) {
    StartUp();
    facade->ShowRewardedInterstitialAd();
    EXPECT_TRUE(Logged("Rewarded Interstitial ad is not ready yet."));
    facade->LoadRewardedInterstitialAd();
    // Counted before any step, which tells this load from the start-up ones that reach the network
    // an update later.
    EXPECT_EQ(RequestsOf(AdFormat::RewardedInterstitial), 1) << "started at once, not queued";
    Seconds(1.0);
    ASSERT_TRUE(facade->IsRewardedInterstitialLoaded());
    EXPECT_TRUE(Logged("Rewarded interstitial ad loaded."));
    facade->ShowRewardedInterstitialAd();
    Steps(2);
    EXPECT_EQ(engine.time().timeScale, 1.0) << "this kind does not pause";
    EXPECT_TRUE(Logged("Rewarded intersitial ad opening."));
    // SetUp sets no reward time for this format, so the loop steps until the grant comes, for at
    // most 1200 frames or 20 s.
    for (int i = 0; i < 1200 && rewards == 0; ++i) engine.Step(kDt);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(Logged("User win reward"));
    EXPECT_FALSE(facade->IsRewardedInterstitialLoaded());
    ASSERT_TRUE(sdk::AdNetwork::CloseOpenAd());
    // Logged without a step in between: this kind's close handler runs inside CloseOpenAd and not
    // on the executor.
    EXPECT_TRUE(Logged("Rewarded intersitial ad closed."));
    EXPECT_NE(m->rewardedInterstitialAd, nullptr);
    // The used ad stays in its slot after the close, so a second show reaches the network and is
    // refused there.
    facade->ShowRewardedInterstitialAd();
    Steps(2);
    EXPECT_TRUE(Logged("Rewarded intersitial ad failed to show with error: The ad has already been shown."));
}

TEST_F(MediationTest, AppOpenLoadsOnEachCallShowsAndIsDroppedOnClose) {
    StartUp();
    // Start-up loads no app-open ad, so this show finds an empty slot and just reports it.
    facade->ShowAppOpenAd();
    EXPECT_TRUE(engine.log().Contains("AppOpenfailed"));
    facade->LoadAppOpenAd();
    Seconds(1.0);
    ASSERT_TRUE(m->IsAdAvailable());
    facade->ShowAppOpenAd();
    Steps(2);
    EXPECT_TRUE(m->isAppOPenShowingAd);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    Seconds(5.0);
    ASSERT_TRUE(sdk::AdNetwork::CloseOpenAd());
    EXPECT_FALSE(m->isAppOPenShowingAd);
    // Emptied by the close itself, unlike the rewarded interstitial, so the next show needs a new
    // LoadAppOpenAd first.
    EXPECT_EQ(m->appOpenAd, nullptr);
    EXPECT_TRUE(Logged("App Open Content Closed"));
    // A change to the background is logged but opens no ad.
    m->OnAppStateChanged(AppState::Background);
    Steps(2);
    EXPECT_TRUE(Logged("App State is Background"));
    EXPECT_EQ(sdk::AdNetwork::OpenAd(), nullptr);
}

TEST_F(MediationTest, InspectorNeedsAnInitialisedNetworkAndReportsWhenClosed) {
    // Called before Init on purpose, to get the network's own error into the log.
    facade->OpenAdInspector();
    Steps(2);
    EXPECT_TRUE(Logged("Opening Ad inspector."));
    EXPECT_TRUE(Logged("Ad inspector failed to open with error: Code: 5, Domain: sim.ads, Message: The ad network is not initialised yet."));
    StartUp();
    facade->OpenAdInspector();
    Steps(1);
    ASSERT_TRUE(engine.Find("AdInspector"));
    ASSERT_TRUE(engine.ui().FindButton("AdInspectorClose")->Click());
    // Looked for right after the click, with no step between, so the report comes from the close
    // itself.
    EXPECT_TRUE(Logged("Ad inspector opened successfully."));
}

TEST_F(MediationTest, BannerOperationsOfTheFacadeDoNothing) {
    StartUp();
    std::size_t before = sdk::AdNetwork::Requests().size();
    // The banner has a live id and the network is ready, so nothing but the facade itself keeps
    // these calls from loading. Banners are requested on AdMediation directly, as the tests above
    // do.
    facade->ShowBanner();
    facade->ShowBannerBottom();
    facade->ShowBannerCalling();
    facade->HideBanner();
    Seconds(1.0);
    EXPECT_EQ(sdk::AdNetwork::Requests().size(), before);
    EXPECT_TRUE(sdk::AdNetwork::Banners().empty());
}

// A plain TEST, because the fixture would already have put a facade with a mediation component
// into the scene.
TEST(MediationOnDemand, AFacadeMadeOnDemandHasNoMediationAndEveryCallIsHarmless) {
    eng::Engine e;
    VarnelSDK* f = VarnelSDK::Instance();
    EXPECT_EQ(f->adMediation(), nullptr);
    f->ShowRewardedAd();
    f->ShowInterstitial();
    f->LoadRewardedAd();
    f->ShowMREC();
    EXPECT_FALSE(f->isRewardAdLoaded());
    // A few frames, so that anything the calls had queued would reach the network before the list
    // is checked.
    for (int i = 0; i < 10; ++i) e.Step(kDt);
    EXPECT_TRUE(sdk::AdNetwork::Requests().empty());
}

}  // namespace

}  // namespace ad_mediation_test
