// The ad unit ids, which id a load uses in each build, the reward event, and the
// configuration file they come from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdConfig.h"
#include "ads/DataCountainer.h"
#include "ads/VarnelSDK.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

namespace ad_ids_test {

namespace {

// The loops walk pointers to named members, so a field added to DataCountainer is not checked
// until it is also put in one of these two lists.
TEST(DataCountainerTest, FreshHoldsSixTestIdsAndSixEmptyLiveIds) {
    DataCountainer d;
    for (const std::string* test : {&d.BannerAdmobTestID, &d.MrecAdmobTestID, &d.InterAdmobTestID,
                                    &d.RewardAdmobTestID, &d.AppOpenAdmobTestID, &d.RewardedInterstitialAdmobTestID})
        EXPECT_FALSE(test->empty());
    // The medium rectangle's test field repeats the banner's by default. Loads read the banner's
    // field whatever this one holds, as VarnelIdsTest shows below.
    EXPECT_EQ(d.MrecAdmobTestID, d.BannerAdmobTestID);
    for (const std::string* live : {&d.bannerAdmobID, &d.interAdmobID, &d.rewardAdmobID, &d.appOpenAdmobID,
                                    &d.mrecAdmobID, &d.rewardedInterAdmobID})
        EXPECT_TRUE(live->empty());
}

// FillFrom merges: fields named in the object are replaced and the others are left alone. A
// refusal has to leave the whole container as it was, even when part of the object was good.
TEST(DataCountainerTest, FillFromRefusesUnknownFieldsAndNonTextWithoutChangingAnything) {
    DataCountainer d;
    std::string error;
    // nlohmann::json reads a braced list made of pairs that start with a string as an object, so
    // this is {"bannerAdmobID": "live-b"} and not an array.
    EXPECT_TRUE(d.FillFrom(nlohmann::json{{"bannerAdmobID", "live-b"}}, &error));
    EXPECT_EQ(d.bannerAdmobID, "live-b");
    EXPECT_EQ(d.InterAdmobTestID, DataCountainer{}.InterAdmobTestID) << "fields not named keep their values";

    // Taken after the successful fill, so the comparisons below also show that "live-b" outlives
    // the refusals.
    const DataCountainer before = d;
    struct Case {
        nlohmann::json j;
        const char* error;
    };
    // The good interAdmobID beside each bad field is what tests all-or-nothing. nlohmann::json
    // keeps its keys sorted, so in the second case interAdmobID is met before rewardAdmobID, and
    // storing fields while still checking would leave "x" behind.
    const Case cases[] = {
        {{{"interAdmobID", "x"}, {"bannerAdmobId", "y"}}, "ad unit ids: unknown field \"bannerAdmobId\""},
        {{{"interAdmobID", "x"}, {"rewardAdmobID", 12}}, "ad unit ids: \"rewardAdmobID\" must be text, not number"},
        {nlohmann::json::array({"x"}), "ad unit ids: expected an object of field name to id"},
    };
    // One container and one error string serve all the cases. The expected texts differ, so a
    // message left over from the case before would not pass.
    for (const auto& c : cases) {
        EXPECT_FALSE(d.FillFrom(c.j, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(d, before);
    }
}

// The parameter is the build: true is a development build, false a release one.
class VarnelIdsTest : public ::testing::TestWithParam<bool> {
protected:
    VarnelIdsTest() : engine(Config()) {}
    static eng::EngineConfig Config() {
        eng::EngineConfig c;
        // GetParam is static and gtest sets the parameter before it constructs the fixture, so it
        // can be read here while the engine member is still being initialised.
        c.developmentBuild = GetParam();
        return c;
    }
    eng::Engine engine;
};

// The id getters give the live ids as stored in every build; a load takes the test unit
// in a development build (the medium rectangle the banner's) and the live one otherwise.
TEST_P(VarnelIdsTest, GettersGiveLiveIdsAndLoadsPickByBuild) {
    VarnelSDK* ads = engine.CreateObject("VarnelSDK")->AddComponent<VarnelSDK>();
    // Still empty in the development build, although the banner's test id is not: the getter does
    // not fall back to the test unit.
    EXPECT_EQ(ads->GetAdmobBannerId(), "");
    // A reference into the facade, so the assignments below change the ids it reads.
    DataCountainer& d = ads->commonIds;
    d.bannerAdmobID = "lb", d.interAdmobID = "li", d.rewardAdmobID = "lr", d.appOpenAdmobID = "lo";
    d.mrecAdmobID = "lm", d.rewardedInterAdmobID = "lri";
    // Made different from the banner's test id on purpose. With equal values the test could not
    // tell which of the two fields a medium rectangle load takes.
    d.MrecAdmobTestID = "mrec-test-that-is-not-used";
    EXPECT_EQ(ads->GetAdmobBannerId(), "lb");
    EXPECT_EQ(ads->GetAdmobInterId(), "li");
    EXPECT_EQ(ads->GetAdmobRewardId(), "lr");
    EXPECT_EQ(ads->GetAdmobAppOpenId(), "lo");

    const bool dev = GetParam();
    struct Case {
        AdKind kind;
        std::string live, test;
    };
    // Banner and Mrec share one test unit but keep their own live ids. For Mrec, UnitIdFor gives
    // BannerAdmobTestID in the development run and "lm" in the release run, while LiveId gives
    // "lm" in both.
    const Case cases[] = {
        {AdKind::Banner, "lb", d.BannerAdmobTestID},
        {AdKind::Mrec, "lm", d.BannerAdmobTestID},
        {AdKind::Interstitial, "li", d.InterAdmobTestID},
        {AdKind::Rewarded, "lr", d.RewardAdmobTestID},
        {AdKind::AppOpen, "lo", d.AppOpenAdmobTestID},
        {AdKind::RewardedInterstitial, "lri", d.RewardedInterstitialAdmobTestID},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ads->LiveId(c.kind), c.live);
        EXPECT_EQ(ads->UnitIdFor(c.kind), dev ? c.test : c.live);
    }
}

// Bool() yields false and true; the lambda turns them into Release and Development in the test
// names, in place of bare indices.
INSTANTIATE_TEST_SUITE_P(Builds, VarnelIdsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Development" : "Release"; });

TEST(RewardEventTest, RaisesEachListenerOnceAndListenersCanLeaveMidRaise) {
    eng::Engine engine;
    VarnelSDK* ads = engine.CreateObject("VarnelSDK")->AddComponent<VarnelSDK>();
    std::vector<std::string> calls;
    // Declared ahead of the first listener because that lambda captures it by reference. It is
    // read during Invoke, when the real token has already replaced the 0.
    GameEvent::Token second = 0;
    GameEvent::Token first = ads->OnRewardAdReward.AddListener([&] {
        calls.push_back("first");
        ads->OnRewardAdReward.RemoveListener(second);  // leaves before its turn
    });
    second = ads->OnRewardAdReward.AddListener([&] { calls.push_back("second"); });
    ads->OnRewardAdReward.AddListener([&] { calls.push_back("third"); });
    ads->OnRewardAdReward.Invoke();
    // The removal counts within the running raise: second is skipped, and third, which stands
    // behind it, is still reached.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

    // One that joins during a raise hears the next one.
    calls.clear();
    ads->OnRewardAdReward.RemoveListener(first);
    ads->OnRewardAdReward.AddListener([&] {
        calls.push_back("fourth");
        ads->OnRewardAdReward.AddListener([&] { calls.push_back("late"); });
    });
    ads->OnRewardAdReward.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "fourth"}));
    // Third, fourth and late. First and second have been removed, and late was added during the
    // raise without being called in it.
    EXPECT_EQ(ads->OnRewardAdReward.listenerCount(), 3u);
}

// The file that ships with the game parses, and its test devices have the right form.
TEST(AdConfigTest, ShippedConfigParses) {
    eng::Engine engine;
    auto asset = eng::Resources::LoadText("config");
    // ASSERT and not EXPECT, here and for cfg: both are dereferenced further down, so a failed
    // load or parse must end the test with its error text.
    ASSERT_TRUE(asset) << asset.error();
    std::string error;
    auto cfg = ParseAdConfig(asset->text, &error);
    ASSERT_TRUE(cfg) << error;
    EXPECT_EQ(cfg->ids.MrecAdmobTestID, cfg->ids.BannerAdmobTestID);
    EXPECT_FALSE(cfg->ids.bannerAdmobID.empty());
    // The device counts are pinned to the shipped file, so adding or removing a test device there
    // means changing these numbers too.
    EXPECT_EQ(cfg->adTestDevices.size(), 2u);
    EXPECT_EQ(cfg->consentTestDevices.size(), 4u);
    // rfind with position 0 is a starts-with test. The parser's message accepts http(s); the
    // shipped address is held to https.
    EXPECT_EQ(cfg->privacyPolicyUrl.rfind("https://", 0), 0u);
}

TEST(AdConfigTest, BadConfigIsRefusedWithTheFieldNamed) {
    // The accepted base that the cases vary by one key. The empty list is spelled json::array()
    // because bare braces would give null.
    const nlohmann::json good = {
        {"adUnits", {{"bannerAdmobID", "b"}}},
        {"adTestDevices", {"0123456789ABCDEF0123456789ABCDEF"}},
        {"consentTestDevices", nlohmann::json::array()},
        {"privacyPolicyUrl", "https://truckload.example/privacy"},
        {"storeUrl", "https://truckload.example/store"},
    };
    std::string error;
    // Shows that the base itself parses, so a refusal of a text built from it comes from the one
    // change made.
    ASSERT_TRUE(ParseAdConfig(good.dump(), &error)) << error;

    // Gives the base as text with one key replaced, added or, for a discarded value, removed. It
    // works on a copy, so the cases stay independent.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json j = good;
        if (value.is_discarded()) j.erase(key);
        else j[key] = std::move(value);
        return j.dump();
    };
    // Stands for "remove the key". Null could not do this, since null is itself a value under test
    // in the adUnits case.
    const nlohmann::json drop = nlohmann::json::value_t::discarded;
    struct Case {
        std::string text;
        const char* error;
    };
    // Columns count from 1. The first text is 12 characters long, so its missing value is reported
    // at column 13; in the second, 1e999 fills columns 14 to 18 and the overflow is reported at
    // its last character. The repeated bannerAdmobID needs a check of the parser's own, since
    // nlohmann::json by default accepts repeated names without an error.
    const Case cases[] = {
        {"{\"adUnits\": ", "config: not valid JSON at line 1, column 13: syntax error while parsing value - unexpected end "
                             "of input; expected '[', '{', or a literal"},
        {"{\"storeUrl\": 1e999}", "config: not valid JSON at line 1, column 18: number overflow parsing '1e999'"},
        {"{\"adUnits\": {\"bannerAdmobID\": \"a\", \"bannerAdmobID\": \"b\"}}",
         "config: adUnits.bannerAdmobID: is given more than once (each field may appear only once)"},
        {"[]", "config: expected an object at the top"},
        {with("storeUrl", drop), "config: missing \"storeUrl\""},
        {with("storeURL", "https://x"), "config: unknown field \"storeURL\""},
        {with("adUnits", {{"interAdmobID", nullptr}}), "config: \"adUnits\": ad unit ids: \"interAdmobID\" must be text, not null"},
        {with("adTestDevices", {"0123456789abcdef0123456789abcdef"}),
         "config: \"adTestDevices\"[0] = \"0123456789abcdef0123456789abcdef\" is not 32 upper-case hexadecimal characters"},
        {with("consentTestDevices", "ABC"), "config: \"consentTestDevices\" must be a list of device ids"},
        {with("privacyPolicyUrl", "javascript:alert(1)"),
         "config: \"privacyPolicyUrl\" = \"javascript:alert(1)\" is not an http(s) address"},
        {with("storeUrl", 5), "config: \"storeUrl\" must be text"},
    };
    for (const auto& c : cases) {
        // Cleared so that a text accepted by mistake cannot match with the message of the case
        // before.
        error.clear();
        EXPECT_FALSE(ParseAdConfig(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

}  // namespace ad_ids_test
