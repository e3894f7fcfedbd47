// The simulated ad network on its own: its settings file, outcomes drawn from the seed,
// the executor's one-update delay, what each request records, and being offline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "sdk/AdNetwork.h"

namespace ad_network_test {

namespace {

// Feeds settings texts to the parser, then drives the ad network through its static calls with no
// scene loaded. Tests that request ads or queue actions first create an engine, since stepping it
// by kDt is what brings the answers in. Results are read from two sides: the callbacks given to a
// load, and the request log kept by the network. Time moves only through these steps, so a wait is
// a number of frames, such as 90 for 1.5 seconds.
constexpr double kDt = 1.0 / 60.0;
using sdk::AdFormat;

// A refused text must give back no config and an error containing the expected fragment. Matching
// a fragment leaves the rest of the wording free to change, while the dotted path still has to
// point at the faulty setting.
TEST(AdNetworkConfig, BadSettingsAreRefusedNamingTheField) {
    struct Case {
        const char* text;
        const char* says;
    };
    // List positions in the paths count from zero, so of two adapters named "A" the second is the
    // one reported, as adapters[1].
    const Case cases[] = {
        {"[1", "not valid JSON"},
        {R"({"initLatancy": 1})", "unknown field \"initLatancy\""},
        {R"({"initLatency": -1})", "network.initLatency: must lie between 0 and 600"},
        {R"({"offline": "yes"})", "network.offline: must be true or false"},
        {R"({"currency": "EURO"})", "network.currency"},
        {R"({"adapters": []})", "network.adapters: must be a list of at least one adapter"},
        {R"({"adapters": [{"name": "A", "state": 2}]})", "network.adapters[0].state"},
        {R"({"adapters": [{"name": "A"}, {"name": "A"}]})", "network.adapters[1].name: \"A\" is listed twice"},
        {R"({"formats": {"video": {}}})", "network.formats: unknown field \"video\""},
        {R"({"formats": {"banner": {"fillRate": 1.5}}})", "network.formats.banner.fillRate"},
        {R"({"formats": {"banner": {"length": 5}}})", "network.formats.banner: unknown field \"length\""},
        {R"({"formats": {"interstitial": {"rewardAt": 5}}})", "network.formats.interstitial.rewardAt: only rewarded"},
        {R"({"formats": {"rewarded": {"failures": []}}})", "network.formats.rewarded.failures"},
        {R"({"formats": {"rewarded": {"paidMicros": [5, 1]}}})", "network.formats.rewarded.paidMicros"},
        {R"({"formats": {"appOpen": {"closeAfter": 5, "autoCloseAfter": 2}}})", "autoCloseAfter: comes before closeAfter"},
        {R"({"formats": {"interstitial": {"rewardAfterClose": true}}})", "interstitial.rewardAfterClose: only rewarded"},
        {R"({"formats": {"rewarded": {"rewardAfterClose": 1}}})", "rewarded.rewardAfterClose: must be true or false"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // search in this one.
        std::string error;
        EXPECT_FALSE(sdk::ParseAdNetworkConfig(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    auto ok = sdk::ParseAdNetworkConfig(R"({"formats": {"rewarded": {"fillRate": 0.25, "rewardAt": 7}}})", &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->of(AdFormat::Rewarded).fillRate, 0.25);
    EXPECT_EQ(ok->of(AdFormat::Rewarded).rewardAt, 7.0);
    // Compared with a default-constructed config rather than a number, so changing the default
    // length does not break the test.
    EXPECT_EQ(ok->of(AdFormat::Rewarded).length, sdk::AdNetworkConfig{}.of(AdFormat::Rewarded).length) << "left out: default";
}


// Twenty interstitial loads at a 50 % fill, one after the other.
std::vector<std::string> Loads(std::uint32_t seed) {
    // Builds a fresh engine per call, so two calls share nothing but the seed they are given. The
    // outcomes are copied out as strings before the engine goes away.
    eng::EngineConfig c;
    c.seed = seed;
    eng::Engine e(std::move(c));
    sdk::AdNetworkConfig net;
    net.of(AdFormat::Interstitial).fillRate = 0.5;
    net.of(AdFormat::Interstitial).latency = 0.1;
    net.of(AdFormat::Interstitial).failures = {"No fill.", "Timed out."};
    sdk::AdNetwork::Configure(net);
    // All twenty are requested before the first step. The twenty steps that follow cover about
    // 0.33 seconds, well past the 0.1 second latency, so the log holds final outcomes when it is
    // read.
    for (int i = 0; i < 20; ++i) sdk::InterstitialAd::Load("unit", {}, {});
    for (int i = 0; i < 20; ++i) e.Step(kDt);
    std::vector<std::string> out;
    for (const auto& r : sdk::AdNetwork::Requests()) out.push_back(r.outcome);
    return out;
}

TEST(AdNetwork, OutcomesComeFromTheSeed) {
    std::vector<std::string> a = Loads(7), b = Loads(7), other = Loads(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    int filled = 0;
    for (const auto& o : a) filled += o == "filled";
    // With a fill rate of 0.5 about ten of twenty should fill; 4 to 16 are accepted, which rules
    // out a rate that is ignored without demanding an exact count.
    EXPECT_GT(filled, 3);
    EXPECT_LT(filled, 17);
    // Also catches a load still waiting for its answer, since its outcome would be none of these
    // three.
    for (const auto& o : a) EXPECT_TRUE(o == "filled" || o == "No fill." || o == "Timed out.") << o;
}

TEST(AdNetwork, TheExecutorRunsAnActionOnTheNextUpdateAndWhatItQueuesOnTheOneAfter) {
    eng::Engine e;
    std::vector<std::string> ran;
    sdk::AdNetwork::ExecuteInUpdate([&] {
        ran.push_back("first");
        sdk::AdNetwork::ExecuteInUpdate([&] { ran.push_back("second"); });
    });
    EXPECT_TRUE(ran.empty());
    e.Step(kDt);
    // Work queued by a running action must wait for the next update. An executor that drained its
    // queue until empty would already show "second" here.
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    e.Step(kDt);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(AdNetwork, RequestsRecordWhatTheyCarriedAndOfflineLoadsFailWithANetworkError) {
    eng::Engine e;
    sdk::AdNetworkConfig net;
    net.deviceId = "0000000000000000000000000000AD01";
    sdk::AdNetwork::Configure(net);
    sdk::AdNetwork::SetRequestConfiguration({{"0000000000000000000000000000AD01"}});
    sdk::AdRequest request;
    request.extras["npa"] = "1";
    request.keywords = {"puzzle"};
    std::vector<std::string> answers;
    // Shared by all three loads, so the order of the answers is checked as well. The error is read
    // only when no ad came, which relies on a failed load passing one.
    auto note = [&](std::shared_ptr<sdk::RewardedAd> ad, const sdk::AdError* err) {
        answers.push_back(ad ? "ad" : err->message);
    };
    sdk::RewardedAd::Load("live-reward", request, note);
    // Offline is reached in two separate ways: the engine's reachability here, then the network's
    // own switch once reachability is restored. The first load was requested while online and must
    // still fill, although no step has run yet.
    e.internetReachability = eng::Reachability::NotReachable;
    sdk::RewardedAd::Load("live-reward", request, note);
    e.internetReachability = eng::Reachability::ViaLocalAreaNetwork;
    sdk::AdNetwork::SetOffline(true);
    sdk::RewardedAd::Load("live-reward", request, note);
    for (int i = 0; i < 90; ++i) e.Step(kDt);
    const auto& reqs = sdk::AdNetwork::Requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].extras.at("npa"), "1");
    EXPECT_EQ(reqs[0].keywords, std::vector<std::string>{"puzzle"});
    EXPECT_TRUE(reqs[0].testAd) << "this device is in the test list";
    EXPECT_EQ(reqs[0].adUnitId, "live-reward");
    EXPECT_EQ(answers, (std::vector<std::string>{"ad", "Network error: the device is offline.",
                                                 "Network error: the device is offline."}));
    // The log has to carry the same message that the callback received.
    EXPECT_EQ(reqs[1].outcome, "Network error: the device is offline.");
}

TEST(AdNetwork, ALongRunKeepsTheRecentRequestsAndCountsThemAll) {
    eng::Engine e;
    sdk::AdNetworkConfig net;
    net.of(AdFormat::Interstitial).latency = 0.0;
    sdk::AdNetwork::Configure(net);
    // Enough loads to overflow the log several times, ending off a round multiple. If
    // kRequestsKept were 100, this would be 507 loads, and the log could hold 100 to 199 of them
    // at the end.
    const std::size_t loads = 5 * sdk::AdNetwork::kRequestsKept + 7;
    for (std::size_t i = 0; i < loads; ++i) {
        sdk::InterstitialAd::Load("unit-" + std::to_string(i), {}, {});
        e.Step(kDt);
    }
    EXPECT_EQ(sdk::AdNetwork::RequestCount(), loads);
    const auto& kept = sdk::AdNetwork::Requests();
    EXPECT_GE(kept.size(), sdk::AdNetwork::kRequestsKept);
    EXPECT_LT(kept.size(), 2 * sdk::AdNetwork::kRequestsKept) << "bounded, whatever the length of the run";
    // The newest, in order, each with its own answer.
    EXPECT_EQ(kept.back().seq, static_cast<int>(loads));
    // Sequence numbers start at 1 but the unit names at 0, so the last load has seq equal to loads
    // and the name ending in loads - 1.
    EXPECT_EQ(kept.back().adUnitId, "unit-" + std::to_string(loads - 1));
    // Together with the check on the last entry, unbroken numbering proves that only the oldest
    // requests were dropped.
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i].seq, kept[i - 1].seq + 1);
    for (const auto& r : kept) EXPECT_EQ(r.outcome, "filled") << r.seq;
}

TEST(AdNetwork, ShowingTheSameAdTwiceFailsTheSecondTime) {
    eng::Engine e;
    std::shared_ptr<sdk::InterstitialAd> ad;
    sdk::InterstitialAd::Load("unit", {}, [&](std::shared_ptr<sdk::InterstitialAd> a, const sdk::AdError*) { ad = a; });
    for (int i = 0; i < 90; ++i) e.Step(kDt);
    // Stops the test if no ad arrived, as the lines below dereference the pointer.
    ASSERT_TRUE(ad && ad->CanShowAd());
    std::vector<std::string> failures;
    // Added before the first Show, so a failure of that one would be recorded too and the single
    // expected message would no longer match.
    ad->OnAdFullScreenContentFailed.Add([&](const sdk::AdError& err) { failures.push_back(err.message); });
    ad->Show();
    // The ad counts as used as soon as Show is called, before any step has run.
    EXPECT_FALSE(ad->CanShowAd());
    ad->Show();
    e.Step(kDt);
    EXPECT_EQ(failures, std::vector<std::string>{"The ad has already been shown."});
}

}  // namespace

}  // namespace ad_network_test
